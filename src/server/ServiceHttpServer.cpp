/*
 * Runs the game service, the maker's endpoints and any added routes on one httplib server, plain
 * or TLS. The constructor sets limits and adds the service and device token routes; start() adds
 * the message and invitation routes, binds the address and hands the listening loop to a thread,
 * which stop() ends and joins. A service request is decoded, given its base address and request
 * key, passed to LocalGameService and its reply encoded.
 */
#include "server/ServiceHttpServer.h"

#include <httplib.h>

#include <chrono>

#include "engine/platform/Log.h"
#include "server/DeviceTokenRoute.h"
#include "server/InviteCountRoute.h"
#include "server/MessageRoute.h"
#include "server/ServerCertificate.h"
#include "service/LocalGameService.h"
#include "service/ServiceWire.h"

namespace {

// SSLServer calls the lambda while it is being constructed. If install() returns false the server
// object still exists but is_valid() is false, which start() reports.
std::unique_ptr<httplib::Server> makeServer(const std::shared_ptr<const ServerCertificate>& certificate) {
    if (!certificate) return std::make_unique<httplib::Server>();
    return std::make_unique<httplib::SSLServer>(
        [certificate](SSL_CTX& context) { return certificate->install(context); });
}

} // namespace

ServiceHttpServer::ServiceHttpServer(LocalGameService& service) : ServiceHttpServer(service, nullptr) {}

// Members are initialised in the order the class declares them, so certificate_ must stay declared
// before server_: makeServer reads it after the parameter has been moved from.
ServiceHttpServer::ServiceHttpServer(LocalGameService& service, std::shared_ptr<const ServerCertificate> certificate)
    : service_(service), certificate_(std::move(certificate)), server_(makeServer(certificate_)) {
    server_->set_payload_max_length(ServiceWire::kMaxBodyBytes);
    server_->set_read_timeout(10);
    server_->set_write_timeout(10);
    server_->set_tcp_nodelay(true);
    // A client keeping its connection open holds a thread for it: enough for many players, and
    // connections kept for many requests (each new one costs a handshake).
    server_->new_task_queue = [] { return new httplib::ThreadPool(kConnectionThreads); };
    server_->set_keep_alive_max_count(kRequestsPerConnection);
    addServiceRoute();
    DeviceTokenRoute::addRoute(*server_, service_);
}

// Destroying a std::thread that is still joinable would end the program, so the loop is stopped
// and joined first.
ServiceHttpServer::~ServiceHttpServer() { stop(); }

void ServiceHttpServer::addServiceRoute() {
    server_->Post(ServiceWire::kPath, [this](const httplib::Request& request, httplib::Response& response) {
        std::optional<ServiceRequest> decoded = ServiceWire::decodeRequest(request.body);
        if (!decoded) {
            Log::warning("game service: a request from %s is not a service envelope", request.remote_addr.c_str());
            response.status = 400;
            response.set_content("not a game service request\n", "text/plain");
            return;
        }
        // Pictures are named relative to the address this client reached us at.
        std::string host = request.get_header_value("Host");
        decoded->baseUrl = host.empty() ? baseUrl() : std::string(scheme()) + "://" + host + "/";
        decoded->requestKey = request.get_header_value(ServiceWire::kRequestKeyHeader);
        response.set_content(ServiceWire::encodeReply(service_.handle(*decoded)), ServiceWire::kContentType);
    });
}

bool ServiceHttpServer::start(const std::string& host, int port) {
    if (isRunning()) return true;
    if (!server_->is_valid()) {
        Log::error("game service: the TLS certificate and key were refused by OpenSSL");
        return false;
    }
    // A start() that failed to bind may be tried again; the flag keeps the routes from being added
    // twice.
    if (!makerRoutesAdded_) {
        makerRoutesAdded_ = true;
        MessageRoute::addRoutes(*server_, service_);
        InviteCountRoute::addRoutes(*server_, service_);
    }
    // Both ways of binding end in one number: the port in use, or -1 on failure. Binding here and
    // not on the thread lets start() report a failure to its caller.
    int bound = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        Log::error("game service: cannot listen on %s port %d", host.c_str(), port);
        return false;
    }
    host_ = host;
    port_ = bound;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only reaches a server that has begun its loop.
    for (int i = 0; i < 2000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Log::info("game service: serving at %s", baseUrl().c_str());
    return true;
}

void ServiceHttpServer::stop() {
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

bool ServiceHttpServer::isRunning() const { return thread_.joinable() && server_->is_running(); }

std::string ServiceHttpServer::baseUrl() const {
    std::string host = host_ == "0.0.0.0" || host_.empty() ? "127.0.0.1" : host_;
    return std::string(scheme()) + "://" + host + ":" + std::to_string(port_) + "/";
}
