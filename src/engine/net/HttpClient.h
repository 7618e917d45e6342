#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/net/CertificateFile.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

// The engine's HTTP client on libcurl. send() queues a request on the one transfer thread, which
// runs every transfer at once through curl's multi interface; answers and progress reach the
// callbacks on the main thread through the director's queue. perform() runs one transfer on the
// calling thread instead, for workers that wait for their files. Addresses may be http, https or
// file; redirects are followed to http(s) only.
class HttpClient {
public:
    static HttpClient& getInstance();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Thread-safe. The answer is delivered once, in a later frame, unless the request is
    // cancelled first. A request's last reference is let go on the main thread, so callbacks may
    // hold the engine's (main-thread) objects.
    void send(std::shared_ptr<HttpRequest> request);
    // Blocks until the answer; callbacks set on the request are not called, except progress,
    // which runs on this thread. cancel() from another thread ends it with error "cancelled".
    HttpResponse perform(std::shared_ptr<HttpRequest> request);
    // Cancels every request sent and not yet delivered.
    void cancelAll();
    // Requests sent that the transfer thread has not finished with (answered or dropped) yet.
    int pendingCount() const { return pending_; }

    // Certificates trusted besides the system's authorities for https (a studio's own CA or a
    // self-signed server certificate); null: the system's only. Peers are always verified.
    // Thread-safe; transfers started afterwards use it.
    void setTrustedCertificates(std::shared_ptr<const CertificateFile> certificates);
    std::shared_ptr<const CertificateFile> trustedCertificates() const;

private:
    class Transfer;

    HttpClient();
    void run();
    void startThread();
    void deliver(std::shared_ptr<HttpRequest> request, HttpResponse response);
    void dropOnMainThread(std::shared_ptr<HttpRequest> request);

    void* multi_ = nullptr;  // CURLM*
    mutable std::mutex mutex_;
    std::shared_ptr<const CertificateFile> trusted_;
    std::vector<std::shared_ptr<HttpRequest>> incoming_;
    std::vector<std::weak_ptr<HttpRequest>> sent_;  // for cancelAll
    std::thread thread_;
    bool stopping_ = false;
    std::atomic<int> pending_{0};
};
