#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <rapidjson/document.h>

#include "host/HostTransport.h"
#include "service/ServiceExchange.h"
#include "service/ServiceFault.h"

// The desktop's host: it carries the bridge's requests to the game service (in this process or
// over HTTP) on a worker thread, one at a time in the order they were sent, and hands every
// answer to the main thread, in that order, never inside the request call. Like the messenger's
// host it keeps the session's tokens itself (from Init and the Token answers) and adds them to
// every request. The web view is its own: a page opens in the desktop's browser (HostOperations).
class DesktopServiceTransport : public HostTransport {
public:
    // One request to the service; nullopt when it could not be reached.
    using Exchange = std::function<std::optional<ServiceReply>(const ServiceRequest&)>;
    using Task = std::function<void()>;
    using Poster = std::function<void(Task)>;

    // The poster runs an answer's delivery on the main thread (default: the director's queue).
    DesktopServiceTransport(Exchange exchange, std::string deviceId, std::string nickname, Poster poster = {});
    ~DesktopServiceTransport() override;

    void send(const std::string& requestText) override;
    // Asked on the main thread before a purchase request is carried (the store's payment sheet);
    // the decision, also on the main thread, sends the request or answers it as cancelled.
    using PurchaseConfirmation = std::function<void(int pack, std::function<void(bool pay)> decided)>;
    void setPurchaseConfirmation(PurchaseConfirmation confirm) { confirmPurchase_ = std::move(confirm); }
    // Stops the worker (requests not yet carried are dropped); later requests are dropped too.
    void shutdown();
    // Waits until every request sent so far has been carried and its answers posted.
    void waitUntilIdle();

    // The device's secret id, kept owner-only in the directory ("service_device_id"); made on
    // first use.
    static std::string deviceIdIn(const std::string& directory);
    // The error answer for a request the service did not answer.
    static ServiceAnswer unreachableAnswer(const std::string& requestText);
    // An error answer to the request with its action and tag.
    static ServiceAnswer errorAnswer(const std::string& requestText, int status, const std::string& message);
    // Requests the fault refuses are answered with its status instead of being carried (for
    // trying the game's failure paths). Default: the setting of $ZUMBLO_SERVICE_FAILURE. Set it
    // before the first request.
    void setFault(ServiceFault fault) { fault_ = std::move(fault); }

private:
    void run();
    void enqueue(const std::string& requestText);
    void carry(const std::string& text);
    void openPage(const rapidjson::Document& request, const std::string& text);

    Exchange exchange_;
    std::string deviceId_;
    std::string nickname_;
    Poster poster_;
    TokenPair tokens_;  // worker thread only
    ServiceFault fault_ = ServiceFault::fromSetting("");
    PurchaseConfirmation confirmPurchase_;
    // Decisions that arrive after the transport is gone are dropped.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};
