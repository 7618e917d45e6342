#pragma once

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}
class LocalGameService;
class ServerCertificate;

// The game service over HTTP (cpp-httplib): every route of zumblo-server is set up here, and
// the same server runs inside the zumblo program on a free loopback port.
class ServiceHttpServer {
public:
    // Connections served at once (each open connection has a thread while it lasts).
    static constexpr int kConnectionThreads = 64;
    static constexpr int kRequestsPerConnection = 1000;

    explicit ServiceHttpServer(LocalGameService& service);
    // With a certificate it serves HTTPS on the same routes; without, plain HTTP.
    ServiceHttpServer(LocalGameService& service, std::shared_ptr<const ServerCertificate> certificate);
    ~ServiceHttpServer();
    ServiceHttpServer(const ServiceHttpServer&) = delete;
    ServiceHttpServer& operator=(const ServiceHttpServer&) = delete;

    // Binds the address (port 0: the system picks a free one) and serves on a thread of its
    // own. False when the address cannot be bound (logged).
    bool start(const std::string& host, int port);
    void stop();
    bool isRunning() const;
    int port() const { return port_; }
    // "http://host:port/" (or https), the address to give clients on this machine.
    std::string baseUrl() const;
    bool isTls() const { return certificate_ != nullptr; }
    // For further routes (files served beside the service). Routes added before start() go
    // before the message and invitation servers' own, so a stand-in of either wins.
    httplib::Server& routes() { return *server_; }

private:
    void addServiceRoute();
    const char* scheme() const { return isTls() ? "https" : "http"; }

    LocalGameService& service_;
    std::shared_ptr<const ServerCertificate> certificate_;  // held while its server may set up contexts
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::string host_;
    int port_ = 0;
    bool makerRoutesAdded_ = false;
};
