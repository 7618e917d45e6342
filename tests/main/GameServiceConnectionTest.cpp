/*
 * Opens GameServiceConnection with and without a usable service. With an empty server URL the
 * service runs in this process, keeps its database in the given directory and answers over
 * loopback HTTP too. When the service cannot be used, a transport must still be there, but the
 * base URL is empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/desktop/DesktopServiceTransport.h"
#include "host/desktop/HttpServiceClient.h"
#include "main/GameServiceConnection.h"
#include "support/TempDirectory.h"

TEST(GameServiceConnection, InProcessServiceIsAlsoServedOverLoopbackHttp) {
    TempDirectory dir;
    auto connection = GameServiceConnection::open({"", "", dir.path()});
    ASSERT_TRUE(connection->transport());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the port open.
    ASSERT_EQ(connection->baseUrl().rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(dir.file(GameServiceConnection::kDatabaseName)));

    // The same world through the program's own HTTP server.
    auto client = HttpServiceClient::create(connection->baseUrl());
    ASSERT_TRUE(client);
    std::optional<ServiceReply> reply = client->exchange({"{\"action\": \"Login\"}", {}, "another-device", "", ""});
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), 2u);
    EXPECT_TRUE(reply->back().success);
}

TEST(GameServiceConnection, WithoutAUsableServiceTheGameStillGetsAHost) {
    TempDirectory dir;
    // A plain file cannot have a directory below it, so the second case has no place for its
    // database.
    std::ofstream(dir.file("a-file")) << "not a folder";
    for (GameServiceConnection::Settings settings :
         {GameServiceConnection::Settings{"ftp://nowhere/", "", dir.path()},
          GameServiceConnection::Settings{"", "", dir.file("a-file/below")}}) {
        auto connection = GameServiceConnection::open(settings);
        EXPECT_TRUE(connection->transport()) << settings.serverUrl;
        EXPECT_TRUE(connection->baseUrl().empty()) << settings.serverUrl;
    }
}
