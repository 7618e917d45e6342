/*
 * Checks how StaticFiles turns a request path into a file below a root directory, and that paths
 * and links leading out of it are refused. A fixture builds a small tree with a secret beside it;
 * one test calls resolve directly, the next fetches the same tree over a loopback server. The last
 * two look at the pages in the build's own assets and at the option and default for the root.
 */
#include "server/StaticFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "engine/net/HttpClient.h"
#include "engine/net/LoopbackHttpServer.h"
#include "engine/platform/FileUtils.h"
#include "server/ServerOptions.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;

namespace {

// root/ holds profile/friend_1.png and assets/ver1.5/config.plist; secret.txt lies beside root/,
// and root/escape is a link to it.
class StaticFilesTest : public ::testing::Test {
protected:
    StaticFilesTest() {
        FileUtils::writeText(top.file("root/profile/friend_1.png"), "picture");
        FileUtils::writeText(top.file("root/assets/ver1.5/config.plist"), "<plist/>");
        FileUtils::writeText(top.file("root/community/index.html"), "<p>community</p>");
        FileUtils::writeText(top.file("secret.txt"), "secret");
        fs::create_symlink(top.file("secret.txt"), top.file("root/escape"));
        // A link posing as a directory's index page, so the index lookup also meets a file whose
        // real place is outside the root.
        fs::create_directories(top.file("root/linked"));
        fs::create_symlink(top.file("secret.txt"), top.file("root/linked/index.html"));
        // Links in the path to the temporary directory are resolved here, because the expected
        // files are built from root and compared with what resolve returns.
        root = fs::canonical(top.file("root"));
    }
    TempDirectory top;
    fs::path root;
};

TEST_F(StaticFilesTest, ResolvesOnlyFilesInsideTheRoot) {
    const struct {
        const char* path;
        const char* file;  // relative to the root, or null when refused
    } cases[] = {
        {"/profile/friend_1.png", "profile/friend_1.png"},
        {"/assets/ver1.5/config.plist", "assets/ver1.5/config.plist"},
        {"/assets/../profile/friend_1.png", "profile/friend_1.png"},
        {"/../secret.txt", nullptr},
        {"/assets/../../secret.txt", nullptr},
        {"//etc/passwd", nullptr},
        {"/escape", nullptr},
        {"/", nullptr},
        {"/assets", nullptr},
        {"/profile/absent.png", nullptr},
        {"/community/", "community/index.html"},
        {"/community", "community/index.html"},
        {"/linked/", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<fs::path> file = StaticFiles::resolve(root, c.path);
        if (c.file) {
            ASSERT_TRUE(file.has_value());
            EXPECT_EQ(*file, root / c.file);
        } else {
            EXPECT_FALSE(file.has_value()) << *file;
        }
    }
}

TEST_F(StaticFilesTest, ServesTheTreeOverHttpAndRefusesEscapes) {
    EngineHarness engine;
    LoopbackHttpServer server;
    StaticFiles::addRoutes(server.server(), top.file("root"));
    // The request is asynchronous: stepUntil runs the engine until the callback has stored the
    // answer. The result is still empty if none came, so callers test it first.
    auto fetch = [&](const std::string& path) {
        std::optional<HttpResponse> answer;
        auto request = HttpRequest::create(HttpRequest::Type::Get, server.url(path));
        request->setResponseCallback([&](const HttpResponse& r) { answer = r; });
        HttpClient::getInstance().send(request);
        stepUntil(engine, [&] { return answer.has_value(); });
        return answer;
    };
    auto picture = fetch("/profile/friend_1.png");
    ASSERT_TRUE(picture && picture->isSucceed());
    EXPECT_EQ(picture->text(), "picture");
    // %2e%2e is ".." percent-encoded, which checks that the climb is caught after decoding too.
    for (const char* refused : {"/%2e%2e/secret.txt", "/escape", "/profile/", "/nothing"}) {
        SCOPED_TRACE(refused);
        auto answer = fetch(refused);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->status, 404);
        // The word is also part of the first path asked for, so a 404 page that echoed the path
        // would fail here as well.
        EXPECT_EQ(answer->text().find("secret"), std::string::npos);
    }
}

// The settings open these two pages of the service's own tree (the customer form with the
// player's details in its query).
TEST(StaticFilesPages, TheBuildServesTheCommunityAndCustomerPages) {
    EngineHarness engine;
    LoopbackHttpServer server;
    StaticFiles::addRoutes(server.server(), std::string(ZUMBLO_BINARY_DIR) + "/assets");
    // The second address carries a query, which is no part of the file's name; the page must be
    // found in spite of it.
    for (const char* page : {"/community/", "/web/mail_form_M.php?userId=1001&ver=1.50&info=linux"}) {
        SCOPED_TRACE(page);
        std::optional<HttpResponse> answer;
        auto request = HttpRequest::create(HttpRequest::Type::Get, server.url(page));
        request->setResponseCallback([&](const HttpResponse& r) { answer = r; });
        HttpClient::getInstance().send(request);
        stepUntil(engine, [&] { return answer.has_value(); });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->status, 200);
        EXPECT_NE(answer->text().find("<html"), std::string::npos);
    }
}

TEST(ServerOptionsRoot, DefaultsToTheAssetsBesideTheProgramAndTakesADirectory) {
    ServerOptions options;
    EXPECT_EQ(options.parse({"--root", "/srv/zumblo"}).outcome, ServerOptions::Outcome::Run);
    EXPECT_EQ(options.root, "/srv/zumblo");
    EXPECT_EQ(ServerOptions().parse({"--root="}).outcome, ServerOptions::Outcome::Error);
    // The directory in front depends on where the program lies, so just the last part of the
    // default is compared.
    EXPECT_EQ(fs::path(StaticFiles::defaultRoot()).filename(), "assets");
}

}  // namespace
