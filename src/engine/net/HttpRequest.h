#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class HttpResponse;

// One HTTP transfer: GET or POST of an http(s) or file address, with a text body, headers and a
// caller's tag. Set everything before handing it to HttpClient; afterwards only cancel() may be
// called (from any thread). Shared between the caller and the transfer thread, hence shared_ptr.
class HttpRequest {
public:
    enum class Type { Get, Post };
    using ResponseCallback = std::function<void(const HttpResponse&)>;
    // Bytes received so far and the expected total (0 while the server has not said).
    using ProgressCallback = std::function<void(std::int64_t received, std::int64_t expected)>;

    static constexpr std::int64_t kDefaultMaxBodySize = 64 * 1024 * 1024;

    static std::shared_ptr<HttpRequest> create(Type type, std::string url);

    Type type() const { return type_; }
    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    void setRequestType(Type type) { type_ = type; }

    // The POST body, sent as it is.
    void setRequestData(std::string body) { body_ = std::move(body); }
    const std::string& requestData() const { return body_; }
    // Sets a form-encoded body ("a=1&b=x%20y") and its content type.
    void setFormData(const std::vector<std::pair<std::string, std::string>>& fields);
    // Header lines such as "Content-Type: application/json".
    void setHeaders(std::vector<std::string> headers) { headers_ = std::move(headers); }
    const std::vector<std::string>& headers() const { return headers_; }

    void setTag(std::string tag) { tag_ = std::move(tag); }
    const std::string& tag() const { return tag_; }

    // Called once with the answer; never after cancel().
    void setResponseCallback(ResponseCallback callback) { responseCallback_ = std::move(callback); }
    const ResponseCallback& responseCallback() const { return responseCallback_; }
    void setProgressCallback(ProgressCallback callback) { progressCallback_ = std::move(callback); }
    const ProgressCallback& progressCallback() const { return progressCallback_; }

    // The body goes to this file instead of memory. It is written beside it under a temporary
    // name and moved into place only for a complete 2xx answer, so a failed transfer leaves
    // whatever was there before.
    void setDownloadFile(std::string path) { downloadFile_ = std::move(path); }
    const std::string& downloadFile() const { return downloadFile_; }

    // A larger body fails the transfer ("response too large") and is not delivered.
    void setMaxBodySize(std::int64_t bytes) { maxBodySize_ = bytes; }
    std::int64_t maxBodySize() const { return maxBodySize_; }
    // Seconds; 0 means no limit. The total limit counts from the start of the transfer, the stall
    // limit from the last byte received.
    void setConnectTimeout(double seconds) { connectTimeout_ = seconds; }
    void setTimeout(double seconds) { timeout_ = seconds; }
    void setStallTimeout(double seconds) { stallTimeout_ = seconds; }
    double connectTimeout() const { return connectTimeout_; }
    double timeout() const { return timeout_; }
    double stallTimeout() const { return stallTimeout_; }

    // File addresses are allowed by default; addresses that come from outside (a server's
    // answer) should be limited to http(s).
    void setAllowsFileAddresses(bool allowed) { allowsFiles_ = allowed; }
    bool allowsFileAddresses() const { return allowsFiles_; }

    // Thread-safe. A transfer in progress is stopped; its answer is never delivered.
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

    // Percent-encodes everything but RFC 3986's unreserved characters.
    static std::string percentEncode(const std::string& text);

private:
    HttpRequest(Type type, std::string url) : type_(type), url_(std::move(url)) {}

    Type type_;
    std::string url_;
    std::string body_;
    std::vector<std::string> headers_;
    std::string tag_;
    ResponseCallback responseCallback_;
    ProgressCallback progressCallback_;
    std::string downloadFile_;
    std::int64_t maxBodySize_ = kDefaultMaxBodySize;
    double connectTimeout_ = 10;
    double timeout_ = 60;
    double stallTimeout_ = 20;
    bool allowsFiles_ = true;
    std::atomic<bool> cancelled_{false};
};
