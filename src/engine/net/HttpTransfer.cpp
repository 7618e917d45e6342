/*
 * Carries out one request on a libcurl easy handle and turns the outcome into an HttpResponse. The
 * order is trust() if needed, open(), the caller running the handle, then finish() once with
 * curl's result, or failure() when open() returned false. While curl runs, onWrite stores the body
 * and onProgress passes on the counts, and both watch the request for cancellation. A temporary
 * file that finish() did not rename is deleted by the destructor.
 */
#include "engine/net/HttpTransfer.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

static_assert(CURL_ERROR_SIZE <= 256, "error buffer too small");

namespace {

// Rounds up so that a tiny positive limit does not become 0, which libcurl takes as "no limit
// given": 0.0004 s gives 1 ms.
long milliseconds(double seconds) {
    return seconds > 0 ? static_cast<long>(std::ceil(seconds * 1000)) : 0;
}

// Runs after libcurl set up its TLS context with the system's authorities: the extra ones are
// added beside them, so verification stays on and other hosts keep working.
CURLcode addTrustedCertificates(CURL*, void* sslContext, void* certificates) {
    static_cast<const CertificateFile*>(certificates)->addTo(SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext)));
    return CURLE_OK;
}

}  // namespace

HttpTransfer::HttpTransfer(std::shared_ptr<HttpRequest> request, ProgressSink progress)
    : request_(std::move(request)), progress_(std::move(progress)) {}

// The handle goes first because it still points at the header list; the file is closed before its
// name is removed.
HttpTransfer::~HttpTransfer() {
    if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
    if (headerList_) curl_slist_free_all(static_cast<curl_slist*>(headerList_));
    closeFile();
    if (!tempPath_.empty()) unlink(tempPath_.c_str());
}

bool HttpTransfer::isFileAddress() const {
    return request_->url().rfind("file:", 0) == 0;
}

bool HttpTransfer::open() {
    const HttpRequest& r = *request_;
    // Without a scheme libcurl would guess http and look the first word up as a host name, which
    // can stall for seconds on a machine without a name server: such a text is no address.
    if (r.url().find("://") == std::string::npos) {
        openError_ = "not an address";
        return false;
    }
    if (!r.downloadFile().empty()) {
        // mkstemp replaces the X's in place, so pattern holds the real name afterwards. Staying in
        // the target's directory keeps the later rename within one file system.
        std::string pattern = r.downloadFile() + ".part-XXXXXX";
        int fd = mkstemp(pattern.data());
        if (fd < 0 || !(file_ = fdopen(fd, "wb"))) {
            if (fd >= 0) close(fd);
            openError_ = "cannot write " + r.downloadFile();
            return false;
        }
        tempPath_ = pattern;
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
        openError_ = "cannot start a transfer";
        return false;
    }
    easy_ = easy;
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_URL, r.url().c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, r.allowsFileAddresses() ? "http,https,file" : "http,https");
    // A redirect may not lead to a local file, even when the request itself may name one.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(r.connectTimeout()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds(r.timeout()));
    if (r.stallTimeout() > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // The option takes whole seconds and 0 would switch the check off, so a stall time of 0.3
        // rounds to 0 and is raised to 1.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, std::lround(r.stallTimeout())));
    }
    // This refuses a body whose announced size is over the cap; onWrite counts the bytes that
    // really arrive.
    if (r.maxBodySize() > 0) curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(r.maxBodySize()));
    if (r.type() == HttpRequest::Type::Post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes. libcurl does not copy the data, so
        // the request's text must stay unchanged until the transfer ends.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.requestData().size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.requestData().c_str());
    }
    curl_slist* headers = nullptr;
    for (const std::string& line : r.headers()) headers = curl_slist_append(headers, line.c_str());
    headerList_ = headers;
    if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    if (trusted_) {
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &addTrustedCertificates);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, const_cast<CertificateFile*>(trusted_.get()));
    }
    return true;
}

std::size_t HttpTransfer::onWrite(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<HttpTransfer*>(self);
    std::size_t n = size * count;
    if (t->request_->isCancelled()) return 0;
    std::int64_t cap = t->request_->maxBodySize();
    // With a cap of 100 and 80 received, 20 more bytes pass and 21 are refused whole. Returning
    // less than n makes curl stop with a write error, so tooLarge_ keeps the real reason for
    // finish().
    if (cap > 0 && t->received_ + static_cast<std::int64_t>(n) > cap) {
        t->tooLarge_ = true;
        return 0;
    }
    if (t->file_) {
        if (std::fwrite(data, 1, n, t->file_) != n) return 0;
    } else {
        t->body_.insert(t->body_.end(), data, data + n);
    }
    t->received_ += static_cast<std::int64_t>(n);
    return n;
}

int HttpTransfer::onProgress(void* self, std::int64_t expected, std::int64_t received, std::int64_t, std::int64_t) {
    auto* t = static_cast<HttpTransfer*>(self);
    // libcurl also calls this while no data flows, so a silent connection can be cancelled here; a
    // nonzero result aborts the transfer.
    if (t->request_->isCancelled()) return 1;
    if (t->progress_ && (received != t->lastReceived_ || expected != t->lastExpected_)) {
        t->lastReceived_ = received;
        t->lastExpected_ = expected;
        t->progress_(received, expected);
    }
    return 0;
}

void HttpTransfer::closeFile() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

HttpResponse HttpTransfer::failure() const {
    HttpResponse response;
    response.request = request_;
    response.error = openError_;
    return response;
}

HttpResponse HttpTransfer::finish(int code) {
    HttpResponse response;
    response.request = request_;
    auto* easy = static_cast<CURL*>(easy_);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // A file transfer has no response code, and isSucceed() needs a 2xx status.
    if (code == CURLE_OK && status == 0 && isFileAddress()) status = 200;
    response.status = status;
    response.completed = code == CURLE_OK;
    // The size cap and cancellation come before curl's own code, because a stop from onWrite would
    // otherwise read as a plain write error. A cancel that arrives after the last byte still turns
    // a finished transfer into a failed one.
    if (tooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
        response.completed = false;
        response.error = "response too large";
    } else if (request_->isCancelled()) {
        response.completed = false;
        response.error = "cancelled";
    } else if (code != CURLE_OK) {
        response.error = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(static_cast<CURLcode>(code));
    } else if (!response.isSucceed()) {
        response.error = "HTTP status " + std::to_string(status);
    }
    if (file_) {
        // Buffered bytes must reach the file before the rename makes it visible under its final
        // name. With a status such as 404 the target is left untouched and the temporary file
        // waits for the destructor.
        bool written = std::fflush(file_) == 0;
        closeFile();
        if (response.isSucceed()) {
            if (written && std::rename(tempPath_.c_str(), request_->downloadFile().c_str()) == 0) {
                tempPath_.clear();
            } else {
                response.completed = false;
                response.error = "cannot write " + request_->downloadFile();
            }
        }
    } else if (response.completed) {
        // The body of an error status is handed over too; it is moved out, so a second call would
        // find it empty.
        response.data = std::move(body_);
    }
    return response;
}
