/*
 * Sends service requests as HTTP POSTs and remembers, per action, the text and key of the latest
 * keyed request that was not settled. exchange() picks the key, post() does the transfer, and
 * settled() decides whether the remembered entry goes or stays. A retry with the same text then
 * carries the same key; with a new one, a request whose answer was lost on the way would look like
 * a second request. unanswered_ has no lock, so calls must come one at a time.
 */
#include "host/desktop/HttpServiceClient.h"

#include <httplib.h>

#include <rapidjson/document.h>

#include "engine/core/JsonMembers.h"
#include "engine/core/JsonReader.h"
#include "engine/platform/Log.h"
#include "service/AccountTokens.h"
#include "service/ServiceStatus.h"
#include "service/ServiceWire.h"

std::unique_ptr<HttpServiceClient> HttpServiceClient::create(const std::string& baseUrl,
                                                             std::shared_ptr<const CertificateFile> trusted) {
    std::size_t scheme = baseUrl.find("://");
    std::string schemeName = scheme == std::string::npos ? std::string() : baseUrl.substr(0, scheme);
    if (schemeName != "http" && schemeName != "https") {
        Log::error("game service: %s is not an http:// or https:// address", baseUrl.c_str());
        return nullptr;
    }
    std::size_t pathStart = baseUrl.find('/', scheme + 3);
    std::string origin = baseUrl.substr(0, pathStart);
    std::string prefix = pathStart == std::string::npos ? std::string() : baseUrl.substr(pathStart);
    if (origin.size() <= scheme + 3) {
        Log::error("game service: %s names no host", baseUrl.c_str());
        return nullptr;
    }
    // A path "/game/" becomes "/game", so that base, which adds its own slash, ends in one and not
    // two.
    if (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    auto client = std::make_unique<httplib::Client>(origin);
    if (!client->is_valid()) {
        Log::error("game service: cannot make a client for %s", baseUrl.c_str());
        return nullptr;
    }
    // cpp-httplib verifies the peer and its name by default and adds the system's authorities
    // to this store when it first connects.
    if (trusted && client->ssl_context()) trusted->addTo(SSL_CTX_get_cert_store(client->ssl_context()));
    client->set_connection_timeout(kConnectTimeoutSeconds);
    client->set_read_timeout(kReadTimeoutSeconds);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    std::string base = origin + prefix + "/";
    return std::unique_ptr<HttpServiceClient>(
        new HttpServiceClient(std::move(client), base, prefix + ServiceWire::kPath));
}

std::string HttpServiceClient::failureText(const httplib::Result& result) const {
    if (result.error() == httplib::Error::SSLServerVerification) {
        // X509_V_OK here means that the chain was accepted although verification failed, which
        // leaves the name in the certificate as the cause.
        long verdict = client_->get_openssl_verify_result();
        std::string why = verdict == X509_V_OK ? "it names another host"
                                               : X509_verify_cert_error_string(verdict);
        return "its TLS certificate is not trusted (" + why +
               "); if it is the server's own, trust it with --server-ca FILE";
    }
    if (result.error() == httplib::Error::SSLConnection) return "the TLS handshake failed (is it an https server?)";
    return httplib::to_string(result.error());
}

HttpServiceClient::HttpServiceClient(std::unique_ptr<httplib::Client> client, std::string baseUrl, std::string path)
    : client_(std::move(client)), baseUrl_(std::move(baseUrl)), path_(std::move(path)) {}

HttpServiceClient::~HttpServiceClient() = default;

std::optional<ServiceReply> HttpServiceClient::exchange(const ServiceRequest& request) {
    rapidjson::Document document;
    JsonReader::parse(document, request.text);
    std::string action = JsonMembers::text(document, "action");
    std::string key = request.requestKey.empty() ? keyFor(action, request.text) : request.requestKey;
    std::optional<ServiceReply> reply = post(request, key);
    // Without a key nothing is stored, since a retry would have nothing to repeat.
    if (reply && settled(*reply)) unanswered_.erase(action);
    else if (!key.empty()) unanswered_[action] = {request.text, key};
    return reply;
}

bool HttpServiceClient::settled(const ServiceReply& reply) {
    // An empty reply answers nothing, so the key is kept; back() below also needs at least one
    // answer.
    if (reply.empty()) return false;
    const ServiceAnswer& own = reply.back();  // a Token answer may come first
    if (own.success) return true;
    rapidjson::Document document;
    document.Parse(own.text.c_str(), own.text.size());
    const rapidjson::Value* error = document.IsObject() ? JsonMembers::object(document, "error") : nullptr;
    // A text without an error object gives 0. Failures other than the two below count as settled,
    // so sending the same text again gets a new key.
    int status = error ? JsonMembers::int32(*error, "status") : 0;
    // Not kept, or not known to be kept: the same key lets the service tell on a retry.
    return status != ServiceStatus::kStoreFailure && status != ServiceStatus::kUnreachable;
}

std::string HttpServiceClient::keyFor(const std::string& action, const std::string& text) const {
    auto found = unanswered_.find(action);
    // The texts must match exactly. If "A" went unanswered under key k1, "A" again gets k1, while
    // "B" for the same action gets a new key and, if it goes unanswered too, takes the place of
    // "A".
    if (found != unanswered_.end() && found->second.text == text) return found->second.key;
    std::string key = AccountTokens::randomHex(16);
    if (key.empty()) Log::error("game service: no random bytes for a request key; sent without one");
    return key;
}

std::optional<ServiceReply> HttpServiceClient::post(const ServiceRequest& request, const std::string& key) {
    httplib::Headers headers;
    if (!key.empty()) headers.emplace(ServiceWire::kRequestKeyHeader, key);
    httplib::Result result =
        client_->Post(path_.c_str(), headers, ServiceWire::encodeRequest(request), ServiceWire::kContentType);
    // No connection, a status other than 200 and a body that does not decode all end as nullopt,
    // so exchange() keeps the key for each of them: the service may have acted before its answer
    // was lost.
    if (!result) {
        Log::error("game service at %s not reached: %s", baseUrl_.c_str(), failureText(result).c_str());
        return std::nullopt;
    }
    if (result->status != 200) {
        Log::error("game service at %s answered HTTP %d", baseUrl_.c_str(), result->status);
        return std::nullopt;
    }
    std::optional<ServiceReply> reply = ServiceWire::decodeReply(result->body);
    if (!reply) Log::error("game service at %s sent an answer that is not a service reply", baseUrl_.c_str());
    return reply;
}
