/*
 * Runs a ServiceHttpServer on a loopback port and sends it oversized, malformed, slow, idle and
 * pipelined requests over raw connections, checking the status of the answers. Ordinary requests
 * on connections of their own show that the server still serves others meanwhile. Further tests
 * cover a port already taken, the metrics text, and the login limit, counted by connection address
 * or by the address a proxy forwards. The last one checks how the command line sets that limit and
 * the proxy. Several tests depend on time: their sleeps are chosen against the one second read
 * timeout set in the fixture or the one second span of the login limit.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/platform/Log.h"
#include "server/ServerOptions.h"
#include "server/ServiceHttpServer.h"
#include "service/LocalGameService.h"
#include "service/ServiceWire.h"
#include "service/SqliteStore.h"
#include "support/RawHttpConnection.h"
#include "support/TempDirectory.h"

namespace {

using namespace std::chrono_literals;

std::string loginBody(const std::string& device) {
    return ServiceWire::encodeRequest({"{\"action\":\"Login\"}", {}, device, device, ""});
}

// A Login of the device as one HTTP request.
std::string loginRequest(const std::string& device) {
    // The length is measured on the encoded body, so a device name of another size still gives a
    // correctly framed request.
    return "POST /service HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(loginBody(device).size()) + "\r\n\r\n" + loginBody(device);
}

// zumblo-server's routes on a loopback port, facing clients that break the rules: each case is
// answered (or cut off) and a player's request is still served beside it.
class ServerHostileClientsTest : public ::testing::Test {
protected:
    void SetUp() override {
        service_ = LocalGameService::create(SqliteStore::open(dir_.file("game_service.db")));
        ASSERT_TRUE(service_);
        server_ = std::make_unique<ServiceHttpServer>(*service_);
        // Short deadlines keep the cases quick; the rules are the same at the real ones.
        server_->routes().set_read_timeout(1);
        // Must outlast the trickling test, about 1.6 seconds of sleeps, because an idle connection
        // is used again at its end.
        server_->routes().set_keep_alive_timeout(30);
        // Port 0 lets the system pick a free port, which port() then reports. The timeouts are set
        // before the server starts.
        ASSERT_TRUE(server_->start("127.0.0.1", 0));
    }

    // A player's request on a connection of its own, as the game's client makes it.
    int playerStatus(const std::string& path = ServiceHttpServer::kHealthPath) {
        httplib::Client client("127.0.0.1", server_->port());
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        auto answer = client.Get(path.c_str());
        // No HTTP status is 0, so a lost or refused connection fails the comparison with 200
        // instead of crashing on a missing answer.
        return answer ? answer->status : 0;
    }
    std::string metrics() {
        httplib::Client client("127.0.0.1", server_->port());
        auto answer = client.Get(ServiceHttpServer::kMetricsPath);
        return answer ? answer->body : "";
    }

    // Members are destroyed in reverse order: the server goes before the service it refers to, and
    // the directory with the database file goes last.
    TempDirectory dir_;
    std::unique_ptr<LocalGameService> service_;
    std::unique_ptr<ServiceHttpServer> server_;
};

struct Refusal {
    const char* name;
    std::string bytes;
    int status;
};

} // namespace

TEST_F(ServerHostileClientsTest, OversizedOrMalformedRequestsAreAnsweredAndTheServerServesOn) {
    std::string post = "POST /service HTTP/1.1\r\nHost: x\r\n";
    std::string chunk = "100000\r\n" + std::string(0x100000, 'a') + "\r\n";  // 1 MiB: one over the limit with any more
    // Both 413 cases come to 1048577 bytes, one more than 1 MiB: the chunked one by a second chunk
    // of one byte, the other by its header alone, with no body sent. The last case lacks the blank
    // line after its head, so the read timeout ends it with 408.
    const Refusal cases[] = {
        {"a chunked body over the limit", post + "Transfer-Encoding: chunked\r\n\r\n" + chunk + "1\r\na\r\n0\r\n\r\n", 413},
        {"a Content-Length over the limit", post + "Content-Length: 1048577\r\n\r\n", 413},
        {"headers over the limit", post + "X-Pad: " + std::string(20000, 'p') + "\r\n\r\n", 431},
        {"both framings", post + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"an unknown transfer coding", post + "Transfer-Encoding: gzip\r\n\r\n", 501},
        {"a head that never ends", "GET /healthz HTTP/1.1\r\nHost: x\r\n", 408},
    };
    for (const Refusal& c : cases) {
        RawHttpConnection connection(server_->port());
        ASSERT_TRUE(connection.isOpen()) << c.name;
        connection.send(c.bytes);  // may stop early: the server refuses while the body arrives
        std::string answer = connection.readAnswer();
        EXPECT_EQ(RawHttpConnection::statusOf(answer), c.status) << c.name << ": " << answer.substr(0, 80);
        EXPECT_NE(answer.find("Connection: close"), std::string::npos) << c.name;
        // The header only announces the close; this checks that the server really ends the
        // connection.
        EXPECT_TRUE(connection.closedByServer()) << c.name;
        EXPECT_EQ(playerStatus(), 200) << "after " << c.name;
    }
    // The two cases refused with 413 above, counted together under one reason.
    EXPECT_NE(metrics().find("zumblo_refused_requests_total{reason=\"http_413\"} 2"), std::string::npos);
}

TEST_F(ServerHostileClientsTest, TricklingAndIdleClientsLockNoPlayerOut) {
    // More trickling clients than the server has workers, and many idle ones.
    std::vector<std::unique_ptr<RawHttpConnection>> trickling, idle;
    // Six more than the connection threads, so a server that tied a thread to each unfinished
    // request would have none left for the player.
    for (int i = 0; i < ServiceHttpServer::kConnectionThreads + 6; ++i) {
        trickling.push_back(std::make_unique<RawHttpConnection>(server_->port()));
        trickling.back()->send("GET /healthz HTTP/1.1\r\n");
    }
    for (int i = 0; i < 300; ++i) idle.push_back(std::make_unique<RawHttpConnection>(server_->port()));
    for (int line = 0; line < 3; ++line) {
        // Each line is a whole header but no blank line follows, so the request stays unfinished.
        // The last round goes out after about 0.4 seconds, still inside the one second deadline.
        for (auto& connection : trickling) connection->send("X-Line: " + std::to_string(line) + "\r\n");
        EXPECT_EQ(playerStatus(), 200) << "while they trickle, line " << line;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_NE(metrics().find("zumblo_open_connections"), std::string::npos);
    // A trickler is cut off at the request deadline (one second here) with 408.
    std::this_thread::sleep_for(1s);
    std::string cut = trickling.front()->readAnswer();
    EXPECT_EQ(RawHttpConnection::statusOf(cut), 408) << cut.substr(0, 80);
    // An idle connection is still good for a request of its own.
    idle.back()->send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    // This connection was silent for longer than the read timeout, yet no request had begun on it,
    // so only the keep-alive timeout of 30 seconds applied.
    EXPECT_EQ(RawHttpConnection::statusOf(idle.back()->readAnswer()), 200);
}

TEST_F(ServerHostileClientsTest, ABodyAfterContinueAndPipelinedRequestsAreServed) {
    RawHttpConnection connection(server_->port());
    std::string body = loginBody("device-continue");
    // Only the head goes out here. The body is held back until the interim 100 has been read, so a
    // server that waited for the body first would fail this step.
    connection.send("POST /service HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n");
    EXPECT_EQ(RawHttpConnection::statusOf(connection.readAnswer(false)), 100);
    connection.send(body);
    std::string answer = connection.readAnswer(false);
    EXPECT_EQ(RawHttpConnection::statusOf(answer), 200);
    EXPECT_NE(answer.find("access_token"), std::string::npos);

    // Both requests leave in one write, so the server must keep the bytes behind the first body
    // and answer in order: first the login, then the health check with its body "ok".
    connection.send(loginRequest("device-p1") + "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(RawHttpConnection::statusOf(connection.readAnswer()), 200);
    EXPECT_NE(connection.readAnswer().find("\r\n\r\nok"), std::string::npos);
}

TEST_F(ServerHostileClientsTest, ASecondServerOnThePortIsRefused) {
    ServiceHttpServer second(*service_);
    EXPECT_FALSE(second.start("127.0.0.1", server_->port()));
    EXPECT_NE(second.startError().find("already in use"), std::string::npos) << second.startError();
    EXPECT_EQ(playerStatus(), 200);

    TempDirectory dir;
    // The real program gets a data directory of its own, so the port is the only thing it shares
    // with the running server. Its error output is joined to the pipe for the check of the
    // message.
    std::string command = std::string(ZUMBLO_BINARY_DIR) + "/zumblo-server --data-dir " + dir.path() + " --port " +
                          std::to_string(server_->port()) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string out;
    char line[512];
    while (fgets(line, sizeof line, pipe)) out += line;
    // The loop above reads until the program closes its output, so it has to exit by itself;
    // pclose then gives its exit status, which must not be zero.
    EXPECT_NE(pclose(pipe), 0);
    EXPECT_NE(out.find("zumblo-server: port " + std::to_string(server_->port())), std::string::npos) << out;
}

TEST_F(ServerHostileClientsTest, HealthAndMetricsTellTheOperator) {
    EXPECT_EQ(playerStatus(), 200);
    RawHttpConnection connection(server_->port());
    connection.send(loginRequest("device-m"));
    EXPECT_EQ(RawHttpConnection::statusOf(connection.readAnswer()), 200);
    std::string text = metrics();
    // The counts are exact because SetUp sends no request: one health check and one login make a
    // duration count of 2, and the metrics request is not yet in its own text. The number of open
    // connections varies, so only its name is matched.
    for (const char* line : {"zumblo_http_requests_total{route=\"/healthz\",status=\"200\"} 1",
                             "zumblo_http_requests_total{route=\"/service\",status=\"200\"} 1",
                             "zumblo_service_requests_total{action=\"Login\",outcome=\"result\"} 1",
                             "zumblo_http_request_duration_seconds_count 2", "zumblo_open_connections ",
                             "zumblo_store_errors_total 0", "# TYPE zumblo_http_request_duration_seconds histogram"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(ServerLoginLimit, LoginsOverTheLimitAreToldToTryLaterAndLoggedOnce) {
    TempDirectory dir;
    auto service = LocalGameService::create(SqliteStore::open(dir.file("game_service.db")));
    ASSERT_TRUE(service);
    ServiceHttpServer server(*service);
    server.setLoginLimit(2);
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    LogCapture log;
    RawHttpConnection connection(server.port());
    int refused = 0;
    std::string answer;
    // On a quick run two logins pass and the next three are refused, five in all. A slow run may
    // cross into a new second and let more pass, hence the room for 20. Each login names another
    // device, so the limit must go by address.
    for (int i = 0; i < 20 && refused < 3; ++i) {
        connection.send(loginRequest("device-" + std::to_string(i)));
        answer = connection.readAnswer();
        if (RawHttpConnection::statusOf(answer) == 429) ++refused;
    }
    EXPECT_EQ(refused, 3);
    EXPECT_NE(answer.find("Retry-After: 1"), std::string::npos) << answer;
    // Three logins were refused, but the log holds a single line about them.
    EXPECT_EQ(log.count("Logins a second from 127.0.0.1"), 1);
    // Other requests pass, and a second later logins do again.
    connection.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(RawHttpConnection::statusOf(connection.readAnswer()), 200);
    // A little over one second, so that the logins counted before no longer weigh on the next one.
    std::this_thread::sleep_for(1100ms);
    connection.send(loginRequest("device-later"));
    EXPECT_EQ(RawHttpConnection::statusOf(connection.readAnswer()), 200);
}

// Behind a reverse proxy every connection comes from the proxy: the limit counts the clients it
// names in X-Forwarded-For (the last address, the one the proxy itself saw).
TEST(ServerLoginLimit, BehindATrustedProxyTheLimitCountsItsClients) {
    TempDirectory dir;
    auto service = LocalGameService::create(SqliteStore::open(dir.file("game_service.db")));
    ASSERT_TRUE(service);
    ServiceHttpServer server(*service);
    server.setLoginLimit(1);
    server.setTrustedProxy("127.0.0.1");
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    auto status = [&](const std::string& device, const std::string& forwardedFor) {
        std::string request = loginRequest(device);
        // Inserted right behind the first line end, which makes it the first header after the
        // request line.
        request.insert(request.find("\r\n") + 2, "X-Forwarded-For: " + forwardedFor + "\r\n");
        RawHttpConnection connection(server.port());
        connection.send(request);
        return RawHttpConnection::statusOf(connection.readAnswer());
    };
    EXPECT_EQ(status("device-a", "10.0.0.1"), 200);
    EXPECT_EQ(status("device-b", "10.0.0.2"), 200) << "another client of the proxy";
    // The last address is that of device-a, whose one login has used up the limit of 1; the
    // address before it is not counted. The three logins must fall within one second for this.
    EXPECT_EQ(status("device-c", "203.0.113.9, 10.0.0.1"), 429) << "the address the proxy saw counts";
}

TEST(ServerOptions, LoginLimitAndTrustedProxy) {
    struct Case {
        std::vector<std::string> arguments;
        bool accepted;
        int loginLimit;
        std::string proxy;
    } cases[] = {
        {{}, true, 5, ""},
        {{"--login-limit", "0", "--trusted-proxy", "10.0.0.1"}, true, 0, "10.0.0.1"},
        {{"--login-limit=20"}, true, 20, ""},
        {{"--login-limit", "-1"}, false, 0, ""},
        {{"--login-limit", "many"}, false, 0, ""},
        {{"--trusted-proxy="}, false, 0, ""},
    };
    for (const Case& c : cases) {
        // New options for each row, so a value parsed in one cannot show up in the next.
        ServerOptions options;
        bool accepted = options.parse(c.arguments).outcome == ServerOptions::Outcome::Run;
        EXPECT_EQ(accepted, c.accepted) << (c.arguments.empty() ? "" : c.arguments[0]);
        // The limit and proxy in a rejected row are only fillers and are not compared.
        if (!accepted) continue;
        EXPECT_EQ(options.loginLimit, c.loginLimit);
        EXPECT_EQ(options.trustedProxy, c.proxy);
    }
}
