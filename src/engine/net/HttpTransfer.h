#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "engine/net/CertificateFile.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

// One libcurl easy transfer of a request: options, the body in memory or in a temporary file
// beside the download file, the size cap and cancellation. Used by one thread at a time.
class HttpTransfer {
public:
    // Called on the transfer's thread when the received or expected byte count changes.
    using ProgressSink = std::function<void(std::int64_t received, std::int64_t expected)>;

    HttpTransfer(std::shared_ptr<HttpRequest> request, ProgressSink progress);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Certificates trusted besides the system's for this transfer (before open()).
    void trust(std::shared_ptr<const CertificateFile> certificates) { trusted_ = std::move(certificates); }
    // Prepares the easy handle; false (with error()) when the address or the file is unusable.
    bool open();
    void* handle() const { return easy_; }  // CURL*
    const std::shared_ptr<HttpRequest>& request() const { return request_; }
    const std::string& error() const { return openError_; }

    // The answer after curl ended the transfer with `code` (a CURLcode).
    HttpResponse finish(int code);
    // The answer for a transfer that never started.
    HttpResponse failure() const;

private:
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self);
    static int onProgress(void* self, std::int64_t expected, std::int64_t received, std::int64_t, std::int64_t);
    bool isFileAddress() const;
    void closeFile();

    std::shared_ptr<HttpRequest> request_;
    ProgressSink progress_;
    void* easy_ = nullptr;        // CURL*
    void* headerList_ = nullptr;  // curl_slist*
    std::FILE* file_ = nullptr;
    std::string tempPath_;
    std::vector<std::uint8_t> body_;
    std::int64_t received_ = 0;
    std::int64_t lastReceived_ = -1;
    std::int64_t lastExpected_ = -1;
    bool tooLarge_ = false;
    std::string openError_;
    std::shared_ptr<const CertificateFile> trusted_;
    char errorBuffer_[256] = {};
};
