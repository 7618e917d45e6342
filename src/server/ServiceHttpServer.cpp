/*
 * Puts the game service on HTTP in one of two shapes, chosen at construction: with a certificate,
 * a cpp-httplib TLS server on a thread of its own; without one, a RoutingServer whose sockets an
 * HttpFront owns. routes() hides the difference, so both get the same handlers and settings. The
 * constructor adds the service, operator and device token routes, and the first start() adds the
 * rest before it listens. Handlers share the service, the login limit and the metrics, so stop()
 * has to end the threads before the object goes.
 */
#include "server/ServiceHttpServer.h"

#include <httplib.h>
#include <rapidjson/document.h>
#include <sys/socket.h>

#include <chrono>

#include "engine/platform/Log.h"
#include "server/DeviceTokenRoute.h"
#include "server/HttpFront.h"
#include "server/InviteCountRoute.h"
#include "server/MessageRoute.h"
#include "server/ReplayRoute.h"
#include "server/RoutingServer.h"
#include "server/ServerCertificate.h"
#include "service/LocalGameService.h"
#include "service/ReplayProcess.h"
#include "service/ReplayVerifier.h"
#include "service/ServiceStatus.h"
#include "service/ServiceWire.h"

namespace {

// List each new route here too, or its requests are counted under "other".
constexpr const char* kRoutes[] = {ServiceWire::kPath,           ServiceHttpServer::kHealthPath,
                                   ServiceHttpServer::kMetricsPath, MessageRoute::kRequestPath,
                                   MessageRoute::kDeletePath,       InviteCountRoute::kCountPath,
                                   InviteCountRoute::kAddPath,      DeviceTokenRoute::kPath,
                                   ReplayRoute::kUploadPath};

// The metrics' route label: one of the server's own routes, else "other" (files, and whatever
// clients make up).
std::string routeLabel(const std::string& target) {
    // Without a "?" find() gives npos and substr() keeps the whole target, so "/metrics?x=1" and
    // "/metrics" get the same label.
    std::string path = target.substr(0, target.find('?'));
    for (const char* route : kRoutes)
        if (path == route) return path;
    return "other";
}

// The bridge action a request names, "" when its text is not a JSON object with one. Read
// without recursion: nesting depth costs no stack.
std::string actionOf(const std::string& text) {
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject()) return {};
    auto member = document.FindMember("action");
    // An "action" that is not a string counts as missing. The empty result matches no action below
    // and is counted as "other" by the metrics.
    return member != document.MemberEnd() && member->value.IsString() ? member->value.GetString() : "";
}

bool failedInTheStore(const ServiceReply& reply) {
    // Searches the answer's text instead of parsing it, so it relies on answers being written with
    // no space after the colon.
    std::string mark = "\"status\":" + std::to_string(ServiceStatus::kStoreFailure);
    for (const ServiceAnswer& answer : reply)
        if (!answer.success && answer.text.find(mark) != std::string::npos) return true;
    return false;
}

void configure(httplib::Server& server) {
    server.set_payload_max_length(ServiceWire::kMaxBodyBytes);
    // Also the whole-request deadline of the front: a request arrives within it or is refused.
    server.set_read_timeout(10);
    server.set_write_timeout(10);
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(ServiceHttpServer::kRequestsPerConnection);
}

} // namespace

ServiceHttpServer::ServiceHttpServer(LocalGameService& service) : ServiceHttpServer(service, nullptr) {}

ServiceHttpServer::ServiceHttpServer(LocalGameService& service, std::shared_ptr<const ServerCertificate> certificate)
    : service_(service), certificate_(std::move(certificate)) {
    // Makes sure verifier_ exists from here on: start() and stop() use it without a null test, and
    // a later setVerifier() only changes its check.
    setVerifier(ReplayProcess::besideThisProgram());
    if (certificate_) {
        // The callback holds its own reference to the certificate. If install() returns false the
        // server is not valid, which startTls() reports when the server is started.
        tlsServer_ = std::make_unique<httplib::SSLServer>(
            [certificate = certificate_](SSL_CTX& context) { return certificate->install(context); });
        // A connection holds a thread while it lasts.
        tlsServer_->new_task_queue = [] { return new httplib::ThreadPool(kConnectionThreads); };
        // SO_REUSEADDR alone: with cpp-httplib's SO_REUSEPORT a second server would share the port.
        tlsServer_->set_socket_options([](socket_t socket) {
            int yes = 1;
            setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
    } else {
        router_ = std::make_unique<RoutingServer>();
    }
    // routes() needs one of the two servers to exist, so nothing may be registered before this
    // point.
    configure(routes());
    addServiceRoute();
    addOperatorRoutes();
    DeviceTokenRoute::addRoute(routes(), service_);
}

// Server threads call handlers that use this object, so they must have ended before its members
// are destroyed.
ServiceHttpServer::~ServiceHttpServer() { stop(); }

void ServiceHttpServer::setVerifier(const std::string& executable) {
    ReplayVerifier::Check check = [process = ReplayProcess(executable)](const std::string& replay) {
        return process.check(replay);
    };
    // The existing verifier is kept and given the new check, because start() hands *verifier_ to
    // the replay routes; a new object in its place would leave them with the old one.
    if (verifier_) verifier_->setCheck(std::move(check));
    else verifier_ = std::make_unique<ReplayVerifier>(service_, std::move(check));
}

httplib::Server& ServiceHttpServer::routes() { return tlsServer_ ? *tlsServer_ : *router_; }

std::string ServiceHttpServer::clientAddress(const httplib::Request& request) const {
    // The header is read only when the connection comes from the configured proxy, as anyone else
    // could write whatever they like into it. The comparison is textual, so the proxy must be
    // given in the same form as remote_addr.
    if (trustedProxy_.empty() || request.remote_addr != trustedProxy_) return request.remote_addr;
    std::string forwarded = request.get_header_value("X-Forwarded-For");
    // A proxy appends the address it saw to the end, and what stands before may come from the
    // client. From "a, b" the text after the last comma is " b", trimmed to "b"; an empty or blank
    // entry falls back to the proxy's own address.
    std::size_t comma = forwarded.rfind(',');
    std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
    std::size_t start = last.find_first_not_of(' ');
    std::size_t end = last.find_last_not_of(' ');
    return start == std::string::npos ? request.remote_addr : last.substr(start, end + 1 - start);
}

void ServiceHttpServer::addServiceRoute() {
    routes().Post(ServiceWire::kPath, [this](const httplib::Request& request, httplib::Response& response) {
        std::optional<ServiceRequest> decoded = ServiceWire::decodeRequest(request.body);
        if (!decoded) {
            log_.warning("service: not an envelope",
                         "game service: a request from " + request.remote_addr + " is not a service envelope");
            response.status = 400;
            response.set_content("not a game service request\n", "text/plain");
            return;
        }
        std::string action = actionOf(decoded->text);
        // The action is tested first, so requests other than Login are not put to the limiter. A
        // refused Login returns before the service sees it and counts as a refusal, not as an
        // action.
        if (action == "Login" && !loginLimit_->allow(clientAddress(request), LoginLimit::Clock::now())) {
            log_.warning("service: login limit", "game service: more than " + std::to_string(loginLimit_->perSecond()) +
                                                     " Logins a second from " + clientAddress(request) +
                                                     "; answered 429 (try later)");
            metrics_.countRefusal("login_limit");
            response.status = 429;
            response.set_header("Retry-After", "1");
            response.set_content("too many logins from this address; try again in a second\n", "text/plain");
            return;
        }
        // Pictures are named relative to the address this client reached us at.
        std::string host = request.get_header_value("Host");
        // With "Host: box:8765" the address is the scheme followed by ://box:8765/. A request
        // without the header gets the address the server was started on.
        decoded->baseUrl = host.empty() ? baseUrl() : std::string(scheme()) + "://" + host + "/";
        decoded->requestKey = request.get_header_value(ServiceWire::kRequestKeyHeader);
        ServiceReply reply = service_.handle(*decoded);
        // The last answer decides the outcome, and an empty reply counts as an error; the
        // emptiness test must come first because back() on an empty reply is undefined.
        metrics_.countAction(action, !reply.empty() && reply.back().success);
        // The HTTP status is left alone even then: a failure in the store reaches the client
        // inside the encoded reply.
        if (failedInTheStore(reply)) metrics_.countStoreError();
        response.set_content(ServiceWire::encodeReply(reply), ServiceWire::kContentType);
    });
}

void ServiceHttpServer::addOperatorRoutes() {
    routes().Get(kHealthPath, [this](const httplib::Request&, httplib::Response& response) {
        // The query's result is dropped; what counts is whether the transaction went through. A
        // failed probe also raises the store error counter.
        bool reachable = service_.runInTransaction([](ServiceStore& store, long long) { store.queryInteger("SELECT 1", {}); });
        if (!reachable) {
            metrics_.countStoreError();
            response.status = 503;
            response.set_content("the store is unreachable\n", "text/plain");
            return;
        }
        response.set_content("ok\n", "text/plain");
    });
    routes().Get(kMetricsPath, [this](const httplib::Request&, httplib::Response& response) {
        // front_ exists only for plain HTTP, so the gauge stays at 0 under TLS.
        response.set_content(metrics_.text(front_ ? front_->openConnections() : 0), "text/plain; version=0.0.4");
    });
}

bool ServiceHttpServer::start(const std::string& host, int port) {
    // On a running server the new host and port are ignored.
    if (isRunning()) return true;
    // The flag keeps a restart, or another try after a failed start, from registering the same
    // handlers twice.
    if (!makerRoutesAdded_) {
        makerRoutesAdded_ = true;
        MessageRoute::addRoutes(routes(), service_, log_);
        InviteCountRoute::addRoutes(routes(), service_, log_);
        ReplayRoute::addRoutes(routes(), service_, *verifier_, log_);
    }
    if (tlsServer_) {
        if (!startTls(host, port)) return false;
    } else {
        front_ = std::make_unique<HttpFront>(*router_, HttpFront::Limits{kConnectionThreads}, log_);
        if (!front_->listen(host, port, startError_)) {
            Log::error("game service: %s", startError_.c_str());
            // Drops the front that could not listen, so isRunning() gives false and the next
            // start() builds a new one.
            front_.reset();
            return false;
        }
        // Set before start(), so that the first request is already counted. A refused request is
        // passed on without a time and also counted by status, 413 as "http_413".
        front_->setObserver([this](const std::string& target, int status, double seconds, bool refused) {
            metrics_.countRequest(routeLabel(target), status, refused ? std::nullopt : std::optional<double>(seconds));
            if (refused) metrics_.countRefusal("http_" + std::to_string(status));
        });
        front_->start();
        // Asks the front for the port because a requested port of 0 ends up as another number.
        port_ = front_->port();
    }
    host_ = host;
    verifier_->start();
    Log::info("game service: serving at %s", baseUrl().c_str());
    return true;
}

bool ServiceHttpServer::startTls(const std::string& host, int port) {
    if (!tlsServer_->is_valid()) {
        startError_ = "the TLS certificate and key were refused by OpenSSL";
        Log::error("game service: %s", startError_.c_str());
        return false;
    }
    // Brings both calls to one form, the bound port or -1, so that one test covers them:
    // bind_to_any_port() returns the port it found, bind_to_port() only success or failure.
    int bound = port == 0 ? tlsServer_->bind_to_any_port(host) : (tlsServer_->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        startError_ = "cannot listen on " + host + " port " + std::to_string(port) +
                      " (is another server running on it?)";
        Log::error("game service: %s", startError_.c_str());
        return false;
    }
    port_ = bound;
    // cpp-httplib calls the logger after answering, with no duration, hence the count without
    // seconds. It is set before the thread starts so that no answer is missed.
    tlsServer_->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        metrics_.countRequest(routeLabel(request.path), response.status, std::nullopt);
    });
    // Binding was done on the caller's thread, so a port in use is reported by start() itself;
    // only the accept loop runs here. The wait below gives it 2000 steps of 1 ms, about two
    // seconds.
    thread_ = std::thread([this] { tlsServer_->listen_after_bind(); });
    // stop() only reaches a server that has begun its loop.
    for (int i = 0; i < 2000 && !tlsServer_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void ServiceHttpServer::stop() {
    if (front_) front_->stop();
    verifier_->stop();
    // Joinable only once startTls() has launched the thread, so a plain or unstarted server skips
    // this, and so does a second stop() such as the destructor's.
    if (thread_.joinable()) {
        // Ends the loop in listen_after_bind(); without it join() would wait forever.
        tlsServer_->stop();
        thread_.join();
    }
}

bool ServiceHttpServer::isRunning() const {
    if (front_) return front_->isRunning();
    return thread_.joinable() && tlsServer_->is_running();
}

std::string ServiceHttpServer::baseUrl() const {
    std::string host = host_ == "0.0.0.0" || host_.empty() ? "127.0.0.1" : host_;
    return std::string(scheme()) + "://" + host + ":" + std::to_string(port_) + "/";
}
