#pragma once

#include <memory>
#include <string>
#include <thread>

#include "server/LoginLimit.h"
#include "server/RepeatedLog.h"
#include "server/ServerMetrics.h"

namespace httplib {
class Server;
struct Request;
}
class HttpFront;
class LocalGameService;
class ReplayVerifier;
class RoutingServer;
class ServerCertificate;

// The game service over HTTP: every route of zumblo-server is set up here (on cpp-httplib's
// routing), and the same server runs inside the zumblo program on a free loopback port. Plain
// HTTP connections are held by an event-driven front (HttpFront), so slow or idle clients lock
// no player out; HTTPS connections are cpp-httplib's, a thread each.
class ServiceHttpServer {
public:
    // Requests handled at once (HTTPS: connections served at once, a thread each).
    static constexpr int kConnectionThreads = 64;
    static constexpr int kRequestsPerConnection = 1000;
    // GET: 200 while the store answers, 503 when it does not.
    static constexpr const char* kHealthPath = "/healthz";
    // GET: the counters in the Prometheus text format.
    static constexpr const char* kMetricsPath = "/metrics";

    explicit ServiceHttpServer(LocalGameService& service);
    // With a certificate it serves HTTPS on the same routes; without, plain HTTP.
    ServiceHttpServer(LocalGameService& service, std::shared_ptr<const ServerCertificate> certificate);
    ~ServiceHttpServer();
    ServiceHttpServer(const ServiceHttpServer&) = delete;
    ServiceHttpServer& operator=(const ServiceHttpServer&) = delete;

    // At most this many Logins a second from one client address (0, the default: no limit);
    // more are answered 429. Set before start().
    void setLoginLimit(int perSecond) { loginLimit_ = std::make_unique<LoginLimit>(perSecond); }
    // The address of a reverse proxy in front of this server: for its requests the client's
    // address is the last one of X-Forwarded-For. Empty (the default): the peer's address.
    void setTrustedProxy(std::string address) { trustedProxy_ = std::move(address); }
    // The program that plays the players' replays again (ReplayProcess); by default `zumblo`
    // beside the running program.
    void setVerifier(const std::string& executable);
    // Checks the game replays that arrive (ReplayRoute), on a worker of its own while serving.
    ReplayVerifier& replayVerifier() { return *verifier_; }

    // Binds the address (port 0: the system picks a free one) and serves on threads of its
    // own. False when the address cannot be bound (logged; the reason in startError()). A port
    // another server listens on is refused, never shared.
    bool start(const std::string& host, int port);
    void stop();
    bool isRunning() const;
    int port() const { return port_; }
    const std::string& startError() const { return startError_; }
    // "http://host:port/" (or https), the address to give clients on this machine.
    std::string baseUrl() const;
    bool isTls() const { return certificate_ != nullptr; }
    // For further routes (files served beside the service). Routes added before start() go
    // before the message and invitation servers' own, so a stand-in of either wins.
    httplib::Server& routes();
    const ServerMetrics& metrics() const { return metrics_; }

private:
    void addServiceRoute();
    void addOperatorRoutes();
    bool startTls(const std::string& host, int port);
    // The client's address: the peer's, or the trusted proxy's client.
    std::string clientAddress(const httplib::Request& request) const;
    const char* scheme() const { return isTls() ? "https" : "http"; }

    LocalGameService& service_;
    std::shared_ptr<const ServerCertificate> certificate_;  // held while its server may set up contexts
    std::unique_ptr<httplib::Server> tlsServer_;            // HTTPS: cpp-httplib's own server
    std::unique_ptr<RoutingServer> router_;                 // plain HTTP: the routes behind the front
    std::unique_ptr<HttpFront> front_;
    std::unique_ptr<ReplayVerifier> verifier_;
    std::unique_ptr<LoginLimit> loginLimit_ = std::make_unique<LoginLimit>();
    std::string trustedProxy_;
    RepeatedLog log_;
    ServerMetrics metrics_;
    std::thread thread_;
    std::string host_;
    std::string startError_;
    int port_ = 0;
    bool makerRoutesAdded_ = false;
};
