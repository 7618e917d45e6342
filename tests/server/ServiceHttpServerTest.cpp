/*
 * Starts a ServiceHttpServer on a loopback port, over a LocalGameService whose SQLite file lies in
 * a temporary directory, and drives it as real clients would. Two RemotePlayer objects log in, and
 * what one posts is read back through the other; a bare httplib client then sends requests that
 * must be refused. The remaining tests need no fixture: they run tables of arguments through
 * ServerOptions::parse and start the built zumblo-server to read its help text.
 */
#include <gtest/gtest.h>

#include <httplib.h>
#include <rapidjson/document.h>

#include <cstdio>

#include "engine/core/JsonMembers.h"
#include "host/desktop/HttpServiceClient.h"
#include "server/ServerOptions.h"
#include "server/ServiceHttpServer.h"
#include "service/LocalGameService.h"
#include "service/SqliteStore.h"
#include "support/TempDirectory.h"

namespace {

// One machine's player: its own device and session, talking to the shared server.
class RemotePlayer {
public:
    RemotePlayer(const std::string& url, std::string device, std::string name)
        : client_(HttpServiceClient::create(url)), device_(std::move(device)), name_(std::move(name)) {}

    // The action's answer (a Token answer before it is kept as the host keeps it).
    rapidjson::Document send(const std::string& text) {
        // Stays a null document when the exchange gives no reply, so a caller that looks for
        // "result" in it must expect none.
        rapidjson::Document answer;
        std::optional<ServiceReply> reply = client_->exchange({text, tokens_, device_, name_, {}});
        if (!reply) return answer;
        // A reply can hold several answers, as when Login brings a Token answer ahead of its own.
        // Token answers are stored and passed over, and the first other answer is returned. If
        // Token answers are all there is, the last one parsed is returned.
        for (const ServiceAnswer& part : *reply) {
            answer.Parse(part.text.c_str());
            if (JsonMembers::text(answer, "action") != "Token") return answer;
            const rapidjson::Value* r = JsonMembers::object(answer, "result");
            // The tokens are taken before the next turn parses over answer, which r points into.
            // The next send passes them on, so calls of one player depend on the order in which
            // they are made.
            tokens_ = {JsonMembers::text(*r, "access_token"), JsonMembers::text(*r, "refresh_token")};
        }
        return answer;
    }
    // Asks the server who this player is. It needs an earlier Login, and it dereferences the
    // result unchecked. The document returned by send is a temporary that lives to the end of the
    // full expression, so idText must read it within the same statement.
    std::string id() {
        return JsonMembers::idText(*JsonMembers::object(send("{\"action\": \"LoadGameUserInfo\", \"tag\":-1}"), "result"),
                                   "user_id");
    }

private:
    std::unique_ptr<HttpServiceClient> client_;
    std::string device_;
    std::string name_;
    TokenPair tokens_;
};

class ServiceHttpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Results believed as posted: here two players share a world (the replays' check that makes
        // a score count has its own tests).
        ServiceSettings settings;
        settings.scoresWithoutReplay = true;
        service_ = LocalGameService::create(SqliteStore::open(dir_.file("game_service.db")), settings);
        // A fatal failure in SetUp makes gtest skip the test body, and it also returns here before
        // the null service would be dereferenced below.
        ASSERT_TRUE(service_);
        server_ = std::make_unique<ServiceHttpServer>(*service_);
        // Port 0 lets the system pick a free port, so parallel runs don't collide. The tests learn
        // the real one from baseUrl() and port().
        ASSERT_TRUE(server_->start("127.0.0.1", 0));
    }

    // Members are destroyed in reverse order: first the server, then the service it was given by
    // reference, then the directory with the open database. Keep this order when adding members.
    TempDirectory dir_;
    std::unique_ptr<LocalGameService> service_;
    std::unique_ptr<ServiceHttpServer> server_;
};

} // namespace

TEST_F(ServiceHttpServerTest, TwoPlayersOnOneServerAreFriends) {
    RemotePlayer ana(server_->baseUrl(), "machine-a", "Ana");
    RemotePlayer ben(server_->baseUrl(), "machine-b", "Ben");
    ana.send("{\"action\": \"Login\"}");
    ben.send("{\"action\": \"Login\"}");
    std::string anaId = ana.id(), benId = ben.id();
    // The players differ in device and name. With equal ids the checks below would compare a
    // player with herself.
    ASSERT_NE(anaId, benId);
    ana.send("{\"action\":\"UseHeart\", \"useHeart\":1}");
    ana.send("{\"action\":\"UseHeart\", \"useHeart\":1}");
    ana.send("{\"action\":\"UpdateResult\", \"leaderboardKey\":\"DEFAULT\", \"score\":987654, \"exp\":1,"
             " \"public_data\":\"AD|1|\", \"private_data\":{\"V\":\"1\"}}");

    // Ben sees Ana at the top of the week's ranking, with her picture address on this server.
    rapidjson::Document friends = ben.send("{\"action\": \"LoadGameFriends\"}");
    const rapidjson::Value* list = JsonMembers::array(*JsonMembers::object(friends, "result"), "app_friends");
    // The list must hold more than the two players who logged in here. Ana is looked for at index
    // 0 because her posted 987654 is expected to outrank the others.
    ASSERT_TRUE(list && list->Size() > 2);
    EXPECT_EQ(JsonMembers::idText((*list)[0], "user_id"), anaId);
    EXPECT_EQ(JsonMembers::text((*list)[0], "nickname"), "Ana");
    EXPECT_EQ(JsonMembers::int64((*list)[0], "season_score"), 987654);
    bool pictures = false;
    // rfind from position 0 can match only at the start, so this is a prefix test. One matching
    // entry is enough, since |= keeps an earlier true.
    for (const auto& f : list->GetArray())
        pictures |= JsonMembers::text(f, "profile_image_url").rfind(server_->baseUrl() + "profile/", 0) == 0;
    EXPECT_TRUE(pictures);

    // A heart from Ben reaches Ana's message box.
    rapidjson::Document sent = ben.send("{\"action\":\"SendGameMessage\", \"receiver_id\":\"" + anaId +
                                        "\", \"talkMessage\":\"t\", \"gameMessage\":\"g\", \"heart\":\"1\","
                                        " \"executeUrl\":\"x\", \"data\":\"d\",\"tag\":0}");
    ASSERT_TRUE(JsonMembers::object(sent, "result"));
    rapidjson::Document box = ana.send("{\"action\": \"LoadGameMessages\"}");
    const rapidjson::Value* messages = JsonMembers::array(*JsonMembers::object(box, "result"), "messages");
    ASSERT_TRUE(messages && messages->Size() >= 1);
    EXPECT_EQ(JsonMembers::idText((*messages)[0], "sender_id"), benId);
    EXPECT_EQ(JsonMembers::text((*messages)[0], "sender_nickname"), "Ben");
}

// Three refusals with their own statuses: JSON that names no action gives 400, an unknown path 404
// and an oversized body 413.
TEST_F(ServiceHttpServerTest, WhatIsNotAServiceRequestIsRefused) {
    httplib::Client client("127.0.0.1", server_->port());
    auto bad = client.Post("/service", "{\"no\":1}", "application/json");
    // An httplib result is empty when no response came at all, so it is tested before the status
    // is read.
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    auto missing = client.Get("/nothing-here");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    // The body is 2,097,152 bytes and isn't JSON either. Expecting 413 and not 400 shows that its
    // size is judged before its content.
    auto huge = client.Post("/service", std::string(2 * 1024 * 1024, 'x'), "application/json");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);
}

// Values may follow an option as the next argument or after an equals sign. Port 70000 is beyond
// the largest TCP port, 65535, and --port at the end has no value, so both are errors; --help
// gives Help even after a valid option.
TEST(ServerOptions, CommandLine) {
    struct Case {
        std::vector<std::string> arguments;
        ServerOptions::Outcome outcome;
        int port;
        std::string host;
    } cases[] = {
        {{}, ServerOptions::Outcome::Run, ServerOptions::kDefaultPort, "127.0.0.1"},
        {{"--port", "9000", "--host=0.0.0.0", "--data-dir", "/tmp/x"}, ServerOptions::Outcome::Run, 9000, "0.0.0.0"},
        {{"--port=0", "--store-failure", "unfinished"}, ServerOptions::Outcome::Run, 0, "127.0.0.1"},
        {{"--port", "70000"}, ServerOptions::Outcome::Error, 0, ""},
        {{"--port"}, ServerOptions::Outcome::Error, 0, ""},
        {{"--store-failure", "often"}, ServerOptions::Outcome::Error, 0, ""},
        {{"--colour", "red"}, ServerOptions::Outcome::Error, 0, ""},
        {{"--port", "1", "--help"}, ServerOptions::Outcome::Help, 0, ""},
        {{"--verifier", "/opt/zumblo/zumblo"}, ServerOptions::Outcome::Run, ServerOptions::kDefaultPort, "127.0.0.1"},
        {{"--verifier="}, ServerOptions::Outcome::Error, 0, ""},
    };
    for (const Case& c : cases) {
        ServerOptions options;
        ServerOptions::Result result = options.parse(c.arguments);
        EXPECT_EQ(result.outcome, c.outcome) << (c.arguments.empty() ? "" : c.arguments[0]);
        // Port and host are compared for Run alone; the 0 and "" in the other rows are fillers.
        if (c.outcome == ServerOptions::Outcome::Run) {
            EXPECT_EQ(options.port, c.port);
            EXPECT_EQ(options.host, c.host);
        }
        if (c.outcome == ServerOptions::Outcome::Error) {
            EXPECT_FALSE(result.error.empty());
        }
    }
}

// Checked unless development asks otherwise.
TEST(ServerOptions, UploadsAreCheckedUnlessTrustIsAskedFor) {
    // The bare flag means the same as =yes, =no leaves the checks on, and another word is an error
    // and not taken as either.
    const struct {
        std::vector<std::string> arguments;
        ServerOptions::Outcome outcome;
        bool trustClients;
    } cases[] = {
        {{}, ServerOptions::Outcome::Run, false},
        {{"--trust-clients"}, ServerOptions::Outcome::Run, true},
        {{"--trust-clients=yes"}, ServerOptions::Outcome::Run, true},
        {{"--trust-clients=no"}, ServerOptions::Outcome::Run, false},
        {{"--trust-clients=maybe"}, ServerOptions::Outcome::Error, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "no option" : c.arguments[0]);
        ServerOptions options;
        EXPECT_EQ(options.parse(c.arguments).outcome, c.outcome);
        if (c.outcome == ServerOptions::Outcome::Run) {
            EXPECT_EQ(options.trustClients, c.trustClients);
        }
    }
}

TEST(ServerOptions, TheProgramDocumentsItsOptions) {
    std::string command = std::string(ZUMBLO_BINARY_DIR) + "/zumblo-server --help";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string out;
    // A help line longer than 511 characters arrives in pieces, which the loop joins again.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // pclose waits for the program and returns its wait status, so 0 means that --help ended
    // normally with exit code 0.
    EXPECT_EQ(pclose(pipe), 0);
    for (const char* option : {"--port", "--host", "--data-dir", "--store-failure", "--verifier", "zumblo --server"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
}
