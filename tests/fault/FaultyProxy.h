#pragma once

#include <httplib.h>
#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <optional>
#include <thread>

#include "engine/core/JsonMembers.h"
#include "service/ServiceWire.h"

// A faulty network between the game and zumblo-server: it passes service requests on to the
// server and, for every Nth request, harms the answer as set. The request has then reached the
// service, so whatever it changed is kept while the game sees a failure: the hard case.
class FaultyProxy {
public:
    enum class Harm {
        None,
        Slow,      // the answer comes after a delay
        Truncate,  // half of the answer's body
        Garbage,   // a 200 answer that is no service reply
        Status,    // an HTTP error page
    };

    explicit FaultyProxy(int upstreamPort) : upstreamPort_(upstreamPort) {
        server_.set_keep_alive_max_count(1);
        server_.Post(ServiceWire::kPath, [this](const httplib::Request& request, httplib::Response& response) {
            httplib::Client upstream("127.0.0.1", upstreamPort_);
            upstream.set_read_timeout(10);
            // With passKeys the request key passes through, as a load balancer's would, so a retry
            // stays a retry; without it the proxy strips it, as an old proxy that passes only bodies.
            httplib::Headers headers;
            const std::string key = passKeys_ ? request.get_header_value(ServiceWire::kRequestKeyHeader) : "";
            if (!key.empty()) headers.emplace(ServiceWire::kRequestKeyHeader, key);
            auto answer = upstream.Post(ServiceWire::kPath, headers, request.body, ServiceWire::kContentType);
            if (!answer) {
                response.status = 502;
                return;
            }
            response.status = answer->status;
            std::string body = answer->body;
            std::string action = actionOf(request.body);
            countApplied(action, key, body);
            if (harm_ != Harm::None && chosen(action) && ++requests_ % every_ == 0) {
                ++harmed_;
                switch (harm_.load()) {
                case Harm::Slow: std::this_thread::sleep_for(std::chrono::milliseconds(400)); break;
                case Harm::Truncate: body.resize(body.size() / 2); break;
                case Harm::Garbage: body = "<html><body>\x01\xff not a reply</body></html>"; break;
                case Harm::Status: response.status = 502; body = "Bad Gateway"; break;
                case Harm::None: break;
                }
            }
            response.set_content(body, ServiceWire::kContentType);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FaultyProxy() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    void harm(Harm harm, int every) {
        every_ = every;
        harm_ = harm;
    }
    void passKeys(bool pass) { passKeys_ = pass; }
    // Requests of this action pass unharmed.
    void spare(const std::string& action) { choose(action, false); }
    // Only requests of this action are harmed.
    void only(const std::string& action) { choose(action, true); }
    // How many requests of the action the service answered with success (whatever reached the game);
    // a keyed request answered again is the same request, counted once.
    int applied(const std::string& action) {
        std::lock_guard<std::mutex> lock(mutex_);
        return applied_[action];
    }
    int harmed() const { return harmed_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    static std::string actionOf(const std::string& body) {
        std::optional<ServiceRequest> decoded = ServiceWire::decodeRequest(body);
        rapidjson::Document document;
        if (decoded) document.Parse(decoded->text.c_str());
        return JsonMembers::text(document, "action");
    }
    void choose(const std::string& action, bool only) {
        std::lock_guard<std::mutex> lock(mutex_);
        chosen_ = action;
        only_ = only;
    }
    bool chosen(const std::string& action) {
        std::lock_guard<std::mutex> lock(mutex_);
        return chosen_.empty() || (action == chosen_) == only_;
    }
    void countApplied(const std::string& action, const std::string& key, const std::string& body) {
        std::optional<ServiceReply> reply = ServiceWire::decodeReply(body);
        if (!reply || reply->empty() || !reply->back().success) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!key.empty() && !answeredKeys_.insert(key).second) return;
        ++applied_[action];
    }

    int upstreamPort_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<Harm> harm_{Harm::None};
    std::atomic<int> every_{1};
    std::atomic<int> requests_{0};
    std::atomic<int> harmed_{0};
    std::atomic<bool> passKeys_{false};
    std::mutex mutex_;
    std::string chosen_;
    bool only_ = false;
    std::map<std::string, int> applied_;
    std::set<std::string> answeredKeys_;
};
