/*
 * Checks TLS from both ends, with throwaway certificates written for each test. The fixture serves
 * the game's routes over HTTPS with one certificate and keeps a second, unrelated one; the tests
 * then connect through HttpServiceClient, the engine's HttpClient and the game's bridge, trusting
 * the right certificate, the wrong one or none. The last tests need no running fixture: they cover
 * loading certificate and key files, the options that name them, the warning about plain HTTP, and
 * the exit of the built program when the files are unusable.
 */
#include <gtest/gtest.h>

#include <httplib.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <fstream>

#include "bridge/BridgeFixture.h"
#include "engine/core/JsonMembers.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Log.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "host/desktop/HttpServiceClient.h"
#include "main/GameServiceConnection.h"
#include "server/ServerCertificate.h"
#include "server/ServerOptions.h"
#include "server/ServiceHttpServer.h"
#include "service/LocalGameService.h"
#include "service/ServiceStatus.h"
#include "service/SqliteStore.h"
#include "server/TestCertificate.h"

namespace {

// A failed read is reported with its reason but doesn't stop the test: the caller gets null, which
// the clients here take as no extra trust.
std::shared_ptr<const CertificateFile> readCertificates(const std::string& path) {
    std::string error;
    auto read = CertificateFile::read(path, error);
    EXPECT_TRUE(read) << error;
    return read;
}

// Reads the whole file as it stands; a file that can't be opened gives an empty string.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// zumblo-server's routes over HTTPS on a loopback port, with a throwaway certificate of its own
// and another, unrelated one.
class ServiceTlsTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        own_ = TestCertificate::write(dir_, "server");
        // Never given to the server. It is a well-formed certificate that must still not vouch for
        // this server.
        other_ = TestCertificate::write(dir_, "stranger");
        std::string error;
        auto certificate = ServerCertificate::load(own_.certificate, own_.key, error);
        ASSERT_TRUE(certificate) << error;
        service_ = LocalGameService::create(SqliteStore::open(dir_.file("game_service.db")));
        ASSERT_TRUE(service_);
        server_ = std::make_unique<ServiceHttpServer>(*service_, certificate);
        // A small route of the test's own, so the engine's transfers have something to fetch
        // without a service request. It is added before the server starts.
        server_->routes().Get("/hello", [](const httplib::Request&, httplib::Response& r) { r.set_content("hi", "text/plain"); });
        ASSERT_TRUE(server_->start("127.0.0.1", 0));
    }

    // The HttpClient and the bridge outlive a single test, so the trust and transport set here are
    // cleared, or they would leak into the next one. The server goes before the service it refers
    // to, and the base fixture is taken down last.
    void TearDown() override {
        HttpClient::getInstance().setTrustedCertificates(nullptr);
        bridge().setTransport(nullptr);
        server_.reset();
        service_.reset();
        BridgeFixture::TearDown();
    }

    TestCertificate own_, other_;
    std::unique_ptr<LocalGameService> service_;
    std::unique_ptr<ServiceHttpServer> server_;
};

} // namespace

TEST_F(ServiceTlsTest, APlayerSignsInOverHttpsWhenTheServersCertificateIsTrusted) {
    ASSERT_EQ(server_->baseUrl().rfind("https://127.0.0.1:", 0), 0u);
    auto client = HttpServiceClient::create(server_->baseUrl(), readCertificates(own_.certificate));
    ASSERT_TRUE(client);
    std::optional<ServiceReply> login = client->exchange({"{\"action\": \"Login\"}", {}, "machine-a", "Ana", {}});
    ASSERT_TRUE(login);
    // Login is answered in two parts: the Token answer at the front, whose tokens the next request
    // needs, and then the answer to Login itself.
    ASSERT_EQ(login->size(), 2u);
    rapidjson::Document token;
    token.Parse(login->front().text.c_str());
    const rapidjson::Value* result = JsonMembers::object(token, "result");
    ASSERT_TRUE(result);
    TokenPair tokens{JsonMembers::text(*result, "access_token"), JsonMembers::text(*result, "refresh_token")};

    std::optional<ServiceReply> friends = client->exchange({"{\"action\": \"LoadGameFriends\"}", tokens, "machine-a", "Ana", {}});
    ASSERT_TRUE(friends);
    // The action's own answer is the last part of the reply, whatever comes before it.
    ASSERT_TRUE(friends->back().success) << friends->back().text;
    // Pictures are named on the address the player reached, https included.
    EXPECT_NE(friends->back().text.find("\"" + server_->baseUrl() + "profile/"), std::string::npos);
}

// Same server and same request in each row, so the trusted certificate alone decides: the server's
// own lets the transfer through, while the unrelated one and none at all make it fail.
TEST_F(ServiceTlsTest, TheEnginesTransfersVerifyTheServerAgainstTheTrustedCertificates) {
    struct Case {
        const char* trusted;  // "own", "other" or none
        bool reached;
    } cases[] = {{"own", true}, {"other", false}, {nullptr, false}};
    for (const Case& c : cases) {
        std::shared_ptr<const CertificateFile> trusted;
        if (c.trusted) trusted = readCertificates(std::string(c.trusted) == "own" ? own_.certificate : other_.certificate);
        // Set in each turn, null included, so that the last row doesn't inherit the certificate of
        // the row before.
        HttpClient::getInstance().setTrustedCertificates(trusted);
        auto request = HttpRequest::create(HttpRequest::Type::Get, server_->baseUrl() + "hello");
        request->setTimeout(10);
        HttpResponse answer = HttpClient::getInstance().perform(request);
        EXPECT_EQ(answer.isSucceed(), c.reached) << (c.trusted ? c.trusted : "none") << ": " << answer.error;
        if (c.reached) {
            EXPECT_EQ(answer.text(), "hi");
        }
    }
}

TEST_F(ServiceTlsTest, AnUntrustedServerIsUnreachableForTheGame) {
    // The list's type is spelled out because it can't be deduced from nullptr next to a string
    // pointer.
    for (const std::string* trustedPath : std::initializer_list<const std::string*>{nullptr, &other_.certificate}) {
        SCOPED_TRACE(trustedPath ? "a stranger's certificate trusted" : "nothing extra trusted");
        // Shared, because the transport's function below keeps a copy of the pointer and a
        // std::function must be copyable.
        std::shared_ptr<HttpServiceClient> client =
            HttpServiceClient::create(server_->baseUrl(), trustedPath ? readCertificates(*trustedPath) : nullptr);
        ASSERT_TRUE(client);
        std::vector<DesktopServiceTransport::Task> tasks;
        std::mutex mutex;
        // The second function is handed the finished work as tasks. It may be called off the
        // test's thread, so it just queues them under the lock, and the test runs them itself
        // later.
        auto transport = std::make_shared<DesktopServiceTransport>(
            [client](const ServiceRequest& r) { return client->exchange(r); }, "d", "",
            [&](DesktopServiceTransport::Task task) {
                std::lock_guard<std::mutex> lock(mutex);
                tasks.push_back(std::move(task));
            });
        bridge().setTransport(transport);
        LogCapture log;
        std::string outcome;
        bridge().loadGameUserInfo([&](int) { outcome = "ok"; },
                                  [&](const std::string& status, const std::string&, int) { outcome = status; }, 1);
        transport->waitUntilIdle();
        // The callbacks fire when the queued tasks run, so outcome stays empty until this loop.
        // The transport is idle by then and adds nothing more, which is why the list is read
        // without the lock.
        for (auto& task : tasks) task();
        // The game sees an ordinary unreachable status; the certificate as the cause is found in
        // the log, along with the option that names one to trust.
        EXPECT_EQ(outcome, std::to_string(ServiceStatus::kUnreachable));
        EXPECT_TRUE(log.contains("TLS certificate is not trusted")) << (log.lines().empty() ? "" : log.lines().back());
        EXPECT_TRUE(log.contains("--server-ca"));
        // The bridge lets go of the transport before it is shut down, and both happen before tasks
        // and mutex, which the transport's function refers to, go out of scope.
        bridge().setTransport(nullptr);
        transport->shutdown();
    }
    // No TLS at all against an HTTPS server: a failed handshake, not a crash.
    std::string plain = "http" + server_->baseUrl().substr(5);
    LogCapture log;
    // Cutting the five letters of "https" and putting "http" in front keeps host and port, so this
    // client speaks plain HTTP to the TLS port itself. The exchange must come back empty.
    EXPECT_FALSE(HttpServiceClient::create(plain)->exchange({"{\"action\": \"Login\"}", {}, "d", "", {}}));
}

// The certificate can come from the option or from the server_ca_file setting, and either alone is
// enough. With neither, or with a setting that names a missing file, nothing vouches for the
// server and both clients fail.
TEST_F(ServiceTlsTest, TheProgramTrustsTheOptionsOrTheSettingsCertificate) {
    // The service's client is made on the trust the program set up, as GameServiceConnection::open makes it.
    struct Case {
        bool option;
        std::string setting;
        bool reached;
    } cases[] = {{true, "", true}, {false, own_.certificate, true}, {false, "", false},
                 {false, dir_.file("missing.pem"), false}};
    for (const Case& c : cases) {
        UserDefault::getInstance().setStringForKey("server_ca_file", c.setting);
        // An empty string stands for an option that wasn't given, which leaves the choice to the
        // setting.
        GameServiceConnection::trustCertificates(c.option ? own_.certificate : std::string());
        // The program's own HTTP transfers follow the same setting.
        auto request = HttpRequest::create(HttpRequest::Type::Get, server_->baseUrl() + "hello");
        request->setTimeout(10);
        EXPECT_EQ(HttpClient::getInstance().perform(request).isSucceed(), c.reached) << c.option << " " << c.setting;
        auto client = HttpServiceClient::create(server_->baseUrl(), HttpClient::getInstance().trustedCertificates());
        EXPECT_EQ(client->exchange({"{\"action\": \"Login\"}", {}, "d", "", {}}).has_value(), c.reached);
    }
}

// Each row spoils one thing: a missing file, a file without PEM, key and certificate swapped, or a
// valid key of another certificate. The expected reason names the file at fault, so a wrong
// pairing can't pass for an unreadable file.
TEST(ServerCertificate, UnusableFilesAreRefusedWithTheReason) {
    TempDirectory dir;
    TestCertificate good = TestCertificate::write(dir, "good");
    TestCertificate other = TestCertificate::write(dir, "other");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before it is loaded.
    std::ofstream(dir.file("garbage.pem")) << "not a certificate\n";
    struct Case {
        std::string certificate, key, reason;
    } cases[] = {
        {dir.file("missing.pem"), good.key, "certificate is unusable: cannot open " + dir.file("missing.pem")},
        {good.certificate, dir.file("missing.key"), "key is unusable: cannot open " + dir.file("missing.key")},
        {dir.file("garbage.pem"), good.key, "garbage.pem holds no PEM certificate"},
        {good.key, good.key, "good.key holds no PEM certificate"},
        {good.certificate, dir.file("garbage.pem"), "garbage.pem holds no unencrypted PEM private key"},
        {good.certificate, good.certificate, "good.pem holds no unencrypted PEM private key"},
        {good.certificate, other.key, "other.key does not belong to the certificate " + good.certificate},
    };
    std::string keyText = fileText(good.key);
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ServerCertificate::load(c.certificate, c.key, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The message may name the key file but must not quote it; the PEM header would give such
        // a quote away.
        EXPECT_EQ(error.find("PRIVATE KEY"), std::string::npos) << error;
    }
    std::string error;
    EXPECT_TRUE(ServerCertificate::load(good.certificate, good.key, error)) << error;
    // A key and its certificate in one file serve as both.
    std::ofstream(dir.file("both.pem")) << keyText << fileText(good.certificate);
    EXPECT_TRUE(ServerCertificate::load(dir.file("both.pem"), dir.file("both.pem"), error)) << error;
}

TEST(ServerOptions, TlsFilesAndThePlainHttpWarning) {
    struct Case {
        std::vector<std::string> arguments;
        bool parses;
        bool warns;
    } cases[] = {
        {{}, true, false},
        {{"--host", "127.0.0.1"}, true, false},
        {{"--host", "127.4.5.6"}, true, false},
        {{"--host", "localhost"}, true, false},
        {{"--host", "::1"}, true, false},
        {{"--host", "0.0.0.0"}, true, true},
        {{"--host", "::"}, true, true},
        {{"--host", "192.168.1.20"}, true, true},
        {{"--host", "game-box.lan"}, true, true},
        {{"--host", "0.0.0.0", "--tls-cert", "c.pem", "--tls-key=k.pem"}, true, false},
        {{"--tls-cert", "c.pem"}, false, false},
        {{"--tls-key", "k.pem"}, false, false},
        {{"--tls-cert=", "--tls-key", "k.pem"}, false, false},
    };
    for (const Case& c : cases) {
        ServerOptions options;
        ServerOptions::Result result = options.parse(c.arguments);
        // The last argument tells the rows apart better than the first, which is --host in many of
        // them.
        std::string shown = c.arguments.empty() ? "(none)" : c.arguments.back();
        EXPECT_EQ(result.outcome == ServerOptions::Outcome::Run, c.parses) << shown << ": " << result.error;
        if (!c.parses) continue;
        std::string warning = options.plainHttpWarning();
        EXPECT_EQ(!warning.empty(), c.warns) << shown;
        if (c.warns) {
            EXPECT_NE(warning.find("unencrypted"), std::string::npos);
            EXPECT_NE(warning.find("--tls-cert FILE --tls-key FILE"), std::string::npos);
        }
    }
}

// Runs the built program with a missing certificate and with a key that doesn't match. It must end
// by itself: if it started serving, the read loop below would wait for as long as it ran.
TEST(ServerOptions, TheProgramWillNotStartOnUnusableTlsFiles) {
    TempDirectory dir;
    TestCertificate good = TestCertificate::write(dir, "good");
    TestCertificate other = TestCertificate::write(dir, "other");
    for (auto [certificate, key, reason] :
         {std::tuple{dir.file("missing.pem"), good.key, std::string("cannot open")},
          std::tuple{good.certificate, other.key, std::string("does not belong")}}) {
        // popen reads standard output alone, so 2>&1 brings in what the program writes to standard
        // error.
        std::string command = std::string(ZUMBLO_BINARY_DIR) + "/zumblo-server --port 0 --data-dir " + dir.path() +
                              " --tls-cert " + certificate + " --tls-key " + key + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        std::string out;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        int status = pclose(pipe);
        // WIFEXITED tells a normal exit from death by a signal, so a crash doesn't count as a
        // refusal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << out;
        EXPECT_NE(out.find("zumblo-server: the TLS"), std::string::npos) << out;
        EXPECT_NE(out.find(reason), std::string::npos) << out;
        EXPECT_EQ(out.find("PRIVATE KEY"), std::string::npos) << out;
    }
}
