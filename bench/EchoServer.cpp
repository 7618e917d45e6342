/*
 * Serves one POST route on a loopback port that returns the request body unchanged. start()
 * registers the route, listens and only then starts the front; the destructor stops it.
 */
#include "EchoServer.h"

#include "server/HttpFront.h"
#include "server/ServiceHttpServer.h"
#include "service/ServiceWire.h"

std::unique_ptr<EchoServer> EchoServer::start() {
    std::unique_ptr<EchoServer> server(new EchoServer);
    server->router_.Post(ServiceWire::kPath, [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.body, ServiceWire::kContentType);
    });
    // As many workers as zumblo-server's front, so only the service's own work differs.
    server->front_ = std::make_unique<HttpFront>(server->router_, HttpFront::Limits{ServiceHttpServer::kConnectionThreads},
                                                 server->log_);
    std::string error;
    // Port 0 lets the system pick a free port, which baseUrl() reads back from the front.
    if (!server->front_->listen("127.0.0.1", 0, error)) return nullptr;
    server->front_->start();
    return server;
}

EchoServer::~EchoServer() {
    if (front_) front_->stop();
}

std::string EchoServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(front_->port()) + "/"; }
