/*
 * Moves requests from the game's thread through queue_ to one worker, which calls exchange_ and
 * posts the answers back through poster_. send() queues a text or, for a purchase with a
 * confirmation set, asks the player first; run() takes one text at a time and carry() sees it
 * through to its answers. mutex_ guards queue_, busy_ and stopping_, and changed_ announces their
 * changes to the worker and to waitUntilIdle().
 */
#include "host/desktop/DesktopServiceTransport.h"

#include <rapidjson/document.h>

#include "engine/core/JsonMembers.h"
#include "engine/core/JsonReader.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "host/HostAnswerRouter.h"
#include "host/HostOperations.h"
#include "service/AccountTokens.h"
#include "service/JsonOut.h"
#include "service/ServiceStatus.h"

namespace {

using J = JsonMembers;

std::string actionOf(const rapidjson::Document& document) {
    const rapidjson::Value* action = document.IsObject() ? J::find(document, "action") : nullptr;
    return action && action->IsString() ? action->GetString() : std::string();
}

void deliverLater(const DesktopServiceTransport::Poster& poster, const ServiceAnswer& answer) {
    std::string target = answer.success ? HostAnswerRouter::kSuccessTarget : HostAnswerRouter::kErrorTarget;
    // The task owns both texts and refers to nothing in the transport, so it can still run after
    // the transport is gone.
    poster([target, text = answer.text] { HostAnswerRouter::deliver(target, text); });
}

} // namespace

// worker_ is declared last in the class and so starts last: run() may use the mutex, the queue and
// the flags at once, and they must be constructed by then.
DesktopServiceTransport::DesktopServiceTransport(Exchange exchange, std::string deviceId, std::string nickname,
                                                 Poster poster)
    : exchange_(std::move(exchange)), deviceId_(std::move(deviceId)), nickname_(std::move(nickname)),
      poster_(poster ? std::move(poster) : Poster([](Task task) { Director::getInstance().runOnMainThread(std::move(task)); })),
      worker_([this] { run(); }) {}

DesktopServiceTransport::~DesktopServiceTransport() { shutdown(); }

void DesktopServiceTransport::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        if (!queue_.empty()) Log::warning("game service: %zu requests left unsent at exit", queue_.size());
        queue_.clear();
    }
    changed_.notify_all();
    // A request already being carried is finished first, so this can block for as long as
    // exchange_ takes. The id check keeps the worker from joining itself, and a second call, as
    // from the destructor, finds nothing to join.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void DesktopServiceTransport::send(const std::string& requestText) {
    if (confirmPurchase_) {
        rapidjson::Document request;
        JsonReader::parse(request, requestText);
        if (actionOf(request) == "InAppPurchaseRequest") {
            // As a phone's store does, the player confirms the pack and its price before anything
            // is charged; a cancel is answered as the store's own "cancelled" status.
            std::weak_ptr<int> alive = alive_;
            // The decision may come long after send() has returned, so the callback keeps its own
            // copy of the text and checks alive before it touches this. Requests sent while the
            // player decides go ahead of the purchase, which joins the queue only on a yes.
            confirmPurchase_(J::int32(request, "index"), [this, alive, requestText](bool pay) {
                if (alive.expired()) return;
                if (pay) enqueue(requestText);
                else deliverLater(poster_, errorAnswer(requestText, ServiceStatus::kPurchaseCancelled, "the player cancelled"));
            });
            return;
        }
    }
    enqueue(requestText);
}

void DesktopServiceTransport::enqueue(const std::string& requestText) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            Log::warning("game service: the host is shut down; request dropped");
            return;
        }
        queue_.push_back(requestText);
    }
    changed_.notify_all();
}

void DesktopServiceTransport::waitUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Shutdown ends the wait too, so a return does not prove that everything was carried.
    changed_.wait(lock, [this] { return (queue_.empty() && !busy_) || stopping_; });
}

void DesktopServiceTransport::run() {
    while (true) {
        std::string text;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            text = std::move(queue_.front());
            queue_.pop_front();
            // Set under the same lock as the pop, so waitUntilIdle() cannot see an empty queue and
            // an idle worker while this request is still in hand.
            busy_ = true;
        }
        carry(text);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            busy_ = false;
        }
        changed_.notify_all();
    }
}

void DesktopServiceTransport::carry(const std::string& text) {
    rapidjson::Document request;
    JsonReader::parse(request, text);
    // Init hands the host the tokens the game kept from an earlier run.
    if (actionOf(request) == "Init")
        tokens_ = {J::text(request, "access_token"), J::text(request, "refresh_token")};
    // Checked after the Init tokens are taken, so a refused Init still changes them.
    if (std::optional<int> status = fault_.refusal(actionOf(request))) {
        Log::info("game service: %s refused by the failure setting", actionOf(request).c_str());
        deliverLater(poster_, errorAnswer(text, *status, "refused by the service failure setting"));
        return;
    }

    // The web view is the host's own: on the desktop the page opens in the player's browser.
    if (actionOf(request) == "WebView") {
        openPage(request, text);
        return;
    }

    // The device's secret opens its account: it travels with Login only, never with every request.
    std::string action = actionOf(request);
    bool login = action == "Login" || action == "LoginWebview";
    std::optional<ServiceReply> reply = exchange_({text, tokens_, login ? deviceId_ : std::string(), nickname_, {}});
    if (!reply) {
        deliverLater(poster_, unreachableAnswer(text));
        return;
    }
    // One reply can hold several answers, such as a Token answer before the request's own. New
    // tokens are in place before the next request is carried, and the Token answer still goes on
    // to the game like the others. A successful one without a result clears the pair.
    for (const ServiceAnswer& answer : *reply) {
        rapidjson::Document parsed;
        JsonReader::parse(parsed, answer.text);
        if (answer.success && actionOf(parsed) == "Token") {
            const rapidjson::Value* result = J::object(parsed, "result");
            tokens_ = result ? TokenPair{J::text(*result, "access_token"), J::text(*result, "refresh_token")} : TokenPair{};
        }
        deliverLater(poster_, answer);
    }
}

void DesktopServiceTransport::openPage(const rapidjson::Document& request, const std::string& text) {
    const rapidjson::Value* url = J::find(request, "url");
    if (!url || !url->IsString()) {
        Log::warning("web view: the request names no address");
        deliverLater(poster_, errorAnswer(text, ServiceStatus::kBadRequest, "the web view needs an address"));
        return;
    }
    JsonOut out;
    out.beginObject().member("action", "WebView");
    if (const rapidjson::Value* tag = J::find(request, "tag"); tag && tag->IsNumber()) out.member("tag", J::int32(request, "tag"));
    out.endObject();
    // Opened on the main thread, like every other host operation.
    poster_([address = std::string(url->GetString())] { HostOperations::getInstance().openUrl(address); });
    // Success means that the page was passed on for opening: openUrl() runs in its own task,
    // posted ahead of this one, and its result is not part of the answer.
    deliverLater(poster_, {true, out.str()});
}

ServiceAnswer DesktopServiceTransport::unreachableAnswer(const std::string& requestText) {
    return errorAnswer(requestText, ServiceStatus::kUnreachable, "the game service could not be reached");
}

// The request {"action":"Login","tag":3} with status 5 gives
// {"action":"Login","tag":3,"error":{"status":5,"message":...}}. A tag that is absent or not a
// number is left out, and a text that is no JSON object gives an empty action.
ServiceAnswer DesktopServiceTransport::errorAnswer(const std::string& requestText, int status, const std::string& message) {
    rapidjson::Document request;
    JsonReader::parse(request, requestText);
    JsonOut out;
    out.beginObject().member("action", actionOf(request));
    if (request.IsObject()) {
        if (const rapidjson::Value* tag = J::find(request, "tag"); tag && tag->IsNumber())
            out.member("tag", J::int32(request, "tag"));
    }
    out.beginObject("error").member("status", status).member("message", message).endObject().endObject();
    return {false, out.str()};
}

std::string DesktopServiceTransport::deviceIdIn(const std::string& directory) {
    std::string path = directory;
    if (!path.empty() && path.back() != '/') path += '/';
    path += "service_device_id";
    // A kept id counts only at its full 32 characters, so a cut-off file is replaced by a new id.
    if (auto kept = FileUtils::readText(path); kept && kept->size() == 32) return *kept;
    std::string id = AccountTokens::randomHex(16);
    if (id.empty()) {
        Log::error("game service: no random bytes for the device id");
        return id;
    }
    // A failed write is only logged: the id serves this run, and a later run that finds none makes
    // another.
    if (!FileUtils::writeText(path, id, 0600)) Log::error("game service: could not keep the device id in %s", path.c_str());
    return id;
}
