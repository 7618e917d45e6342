#include <gtest/gtest.h>

#include "server/ServerOptions.h"

TEST(ServerOptionsDatabase, OnlyAPostgresqlAddressIsTakenAndNeverEchoed) {
    struct Case {
        std::vector<std::string> arguments;
        ServerOptions::Outcome outcome;
        std::string database;
    } cases[] = {
        {{}, ServerOptions::Outcome::Run, ""},
        {{"--database", "postgresql://zumblo@db/zumblo"}, ServerOptions::Outcome::Run, "postgresql://zumblo@db/zumblo"},
        {{"--database=postgres://u@127.0.0.1:5433/w", "--port", "0"}, ServerOptions::Outcome::Run,
         "postgres://u@127.0.0.1:5433/w"},
        {{"--database", "mysql://u:secret-word@db/w"}, ServerOptions::Outcome::Error, ""},
        {{"--database", "/var/lib/game.db"}, ServerOptions::Outcome::Error, ""},
        {{"--database"}, ServerOptions::Outcome::Error, ""},
    };
    for (const Case& c : cases) {
        ServerOptions options;
        ServerOptions::Result result = options.parse(c.arguments);
        EXPECT_EQ(result.outcome, c.outcome) << testing::PrintToString(c.arguments);
        EXPECT_EQ(options.database, c.database) << testing::PrintToString(c.arguments);
        // The mysql case has secret-word as its password, so an error text that repeated the
        // address would be caught here.
        EXPECT_EQ(result.error.find("secret-word"), std::string::npos) << result.error;
    }
    EXPECT_NE(ServerOptions::helpText().find("--database"), std::string::npos);
}
