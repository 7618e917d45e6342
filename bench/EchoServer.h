#pragma once

#include <memory>
#include <string>

#include "server/RepeatedLog.h"
#include "server/RoutingServer.h"

class HttpFront;

// The HTTP front and routing of zumblo-server with one route that answers the service's path
// with the body it was sent: what the server costs before the game service does anything.
class EchoServer {
public:
    // Null when it cannot listen on a loopback port.
    static std::unique_ptr<EchoServer> start();
    ~EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    std::string baseUrl() const;

private:
    EchoServer() = default;

    RoutingServer router_;
    RepeatedLog log_;
    std::unique_ptr<HttpFront> front_;
};
