/*
 * Runs queued HTTP transfers on one background thread and hands the results to the main thread.
 * send() puts a request in incoming_ and wakes run(), which starts it, drives the active transfers
 * and passes a finished one to deliver() or a cancelled one to dropOnMainThread(). mutex_ guards
 * the queue, the sent list, the certificates and the stop flag, while the map of active transfers
 * belongs to run() alone. perform() shares only the certificates with this path and blocks its
 * caller.
 */
#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <map>

#include "engine/director/Director.h"
#include "engine/net/HttpTransfer.h"
#include "engine/platform/Log.h"

namespace {

CURLM* multiHandle(void* p) { return static_cast<CURLM*>(p); }

// Received and expected bytes of an asynchronous transfer, read by the main thread. Only one
// report is queued at a time; it shows the latest counts when it runs.
struct ProgressReport {
    std::atomic<std::int64_t> received{0};
    std::atomic<std::int64_t> expected{0};
    std::atomic<bool> queued{false};
};

void postProgress(const std::shared_ptr<HttpRequest>& request, const std::shared_ptr<ProgressReport>& report) {
    if (!Director::exists() || report->queued.exchange(true)) return;
    Director::getInstance().runOnMainThread([request, report] {
        // Cleared before the counts are read, so an update that arrives during the callback queues
        // a report of its own.
        report->queued = false;
        if (!request->isCancelled() && request->progressCallback())
            request->progressCallback()(report->received, report->expected);
    });
}

}  // namespace

HttpClient& HttpClient::getInstance() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock run() reads it with. The wakeup then cuts its poll short, and the
        // multi handle is freed only after the join, when the thread no longer uses it.
        stopping_ = true;
    }
    if (thread_.joinable()) {
        curl_multi_wakeup(multiHandle(multi_));
        thread_.join();
    }
    curl_multi_cleanup(multiHandle(multi_));
}

// Called with mutex_ held, so two first sends cannot both start a thread.
void HttpClient::startThread() {
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void HttpClient::send(std::shared_ptr<HttpRequest> request) {
    if (!request) return;
    // Counted before it is queued, so the transfer thread's decrement cannot come first.
    ++pending_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(sent_, [](const std::weak_ptr<HttpRequest>& w) { return w.expired(); });
        sent_.push_back(request);
        incoming_.push_back(std::move(request));
        startThread();
    }
    // A wakeup that comes while the thread is not polling makes its next poll return at once, so
    // the new request does not wait out the timeout.
    curl_multi_wakeup(multiHandle(multi_));
}

void HttpClient::cancelAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& weak : sent_)
        if (auto request = weak.lock()) request->cancel();
    sent_.clear();
}

void HttpClient::setTrustedCertificates(std::shared_ptr<const CertificateFile> certificates) {
    std::lock_guard<std::mutex> lock(mutex_);
    trusted_ = std::move(certificates);
}

std::shared_ptr<const CertificateFile> HttpClient::trustedCertificates() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return trusted_;
}

// The request must not be null. It enters neither sent_ nor pending_, so cancelAll() and
// pendingCount() do not see it.
HttpResponse HttpClient::perform(std::shared_ptr<HttpRequest> request) {
    HttpTransfer transfer(request, request->progressCallback());
    transfer.trust(trustedCertificates());
    if (!transfer.open()) return transfer.failure();
    CURLcode code = curl_easy_perform(static_cast<CURL*>(transfer.handle()));
    return transfer.finish(code);
}

void HttpClient::deliver(std::shared_ptr<HttpRequest> request, HttpResponse response) {
    if (!response.isSucceed() && !request->isCancelled())
        Log::info("http: %s failed: %s", request->url().c_str(), response.error.c_str());
    // The request is moved, never copied, so its last reference goes on the main thread.
    if (Director::exists())  // else shutting down
        Director::getInstance().runOnMainThread([request = std::move(request), response = std::move(response)] {
            // Checked in the frame that delivers, as a cancel() may have come after the transfer
            // finished.
            if (request->isCancelled()) return;
            // Taken out first, so whatever the callbacks hold is let go here, on the main thread.
            HttpRequest::ResponseCallback callback = request->responseCallback();
            request->setResponseCallback(nullptr);
            request->setProgressCallback(nullptr);
            if (callback) callback(response);
        });
    // Only now: whoever sees no request pending finds every answer queued already.
    --pending_;
}

// The empty task only carries the reference, so if it is the last one, the request and its
// callbacks are destroyed on the main thread.
void HttpClient::dropOnMainThread(std::shared_ptr<HttpRequest> request) {
    if (Director::exists()) Director::getInstance().runOnMainThread([request = std::move(request)] {});
    --pending_;
}

void HttpClient::run() {
    std::map<void*, std::unique_ptr<HttpTransfer>> active;
    for (;;) {
        std::vector<std::shared_ptr<HttpRequest>> arrived;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
            arrived.swap(incoming_);
        }
        for (auto& slot : arrived) {
            // Moved out of the vector, which would otherwise still hold a reference on this thread
            // after the answer is queued.
            std::shared_ptr<HttpRequest> request = std::move(slot);
            std::shared_ptr<ProgressReport> report;
            HttpTransfer::ProgressSink sink;
            if (request->progressCallback()) {
                report = std::make_shared<ProgressReport>();
                sink = [request = std::weak_ptr<HttpRequest>(request), report](std::int64_t received,
                                                                               std::int64_t expected) {
                    report->received = received;
                    report->expected = expected;
                    if (auto r = request.lock()) postProgress(r, report);
                };
            }
            auto transfer = std::make_unique<HttpTransfer>(request, std::move(sink));
            transfer->trust(trustedCertificates());
            if (!transfer->open()) {
                HttpResponse response = transfer->failure();
                // The transfer holds the request too, so it goes first and its reference does not
                // outlast the one handed on.
                transfer.reset();
                deliver(std::move(request), std::move(response));
                continue;
            }
            curl_multi_add_handle(multiHandle(multi_), static_cast<CURL*>(transfer->handle()));
            active.emplace(transfer->handle(), std::move(transfer));
        }
        for (auto it = active.begin(); it != active.end();) {
            if (!it->second->request()->isCancelled()) {
                ++it;
                continue;
            }
            // Taken out of curl's set before erase() destroys the transfer that the handle belongs
            // to.
            curl_multi_remove_handle(multiHandle(multi_), static_cast<CURL*>(it->first));
            std::shared_ptr<HttpRequest> request = it->second->request();
            it = active.erase(it);
            dropOnMainThread(std::move(request));
        }
        int running = 0;
        curl_multi_perform(multiHandle(multi_), &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multiHandle(multi_), &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto it = active.find(message->easy_handle);
            if (it == active.end()) continue;
            curl_multi_remove_handle(multiHandle(multi_), message->easy_handle);
            HttpResponse response = it->second->finish(message->data.result);
            std::shared_ptr<HttpRequest> request = it->second->request();
            active.erase(it);
            deliver(std::move(request), std::move(response));
        }
        // Returns on network activity, on a wakeup or after 100 ms. cancel() does not wake it, so
        // the timeout bounds how long a quiet loop takes to notice a cancelled request.
        curl_multi_poll(multiHandle(multi_), nullptr, 0, 100, nullptr);
    }
    // The handles leave the multi handle before the map destroys their transfers.
    for (auto& [handle, transfer] : active) curl_multi_remove_handle(multiHandle(multi_), static_cast<CURL*>(handle));
}
