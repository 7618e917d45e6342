/*
 * Keeps running counts under one mutex and writes them out as Prometheus text. The counting
 * methods and text() take the same lock, so one scrape shows all stored counters at a single
 * moment, and a scrape holds up counting while it is being written. Label values go between quotes
 * without escaping, so routes and refusal reasons must come from callers as fixed, plain strings;
 * action names are reduced to such strings here.
 */
#include "server/ServerMetrics.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Up to nine significant digits without trailing zeros: 0.025 gives "0.025" and 1 gives "1", where
// std::to_string would give "1.000000". The longest result fits well within 32 characters.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Letters only also keeps quotes, backslashes and line breaks out of the label. The parameter is
// unsigned char because std::isalpha is undefined for negative values.
bool isName(const std::string& text) {
    return !text.empty() && text.size() <= 40 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}

} // namespace

void ServerMetrics::countRequest(const std::string& route, int status, std::optional<double> seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++requests_[{route, status}];
    // An untimed request still counts by route and status above, but leaves the histogram alone.
    if (!seconds) return;
    ++latencyCount_;
    latencySum_ += *seconds;
    // Buckets are cumulative, as the format wants: 0.03 s raises the seven from 0.05 to 5, and 7 s
    // raises none and shows only in latencyCount_.
    for (std::size_t i = 0; i < kBuckets.size(); ++i)
        if (*seconds <= kBuckets[i]) ++buckets_[i];
}

void ServerMetrics::countAction(const std::string& action, bool success) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string label = isName(action) ? action : "other";
    // The limit is on pairs of name and outcome. Once 64 exist, known pairs go on counting and new
    // ones fall under "other", which can add two entries of its own, so the map stops at 66.
    if (!actions_.count({label, success}) && actions_.size() >= kMaxActions) label = "other";
    ++actions_[{label, success}];
}

void ServerMetrics::countStoreError() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++storeErrors_;
}

void ServerMetrics::countRefusal(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++refusals_[reason];
}

std::string ServerMetrics::text(int openConnections) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    out += "# HELP zumblo_http_requests_total HTTP requests answered, by route and status.\n";
    out += "# TYPE zumblo_http_requests_total counter\n";
    for (const auto& [key, count] : requests_)
        out += "zumblo_http_requests_total{route=\"" + key.first + "\",status=\"" + std::to_string(key.second) +
               "\"} " + std::to_string(count) + "\n";
    out += "# HELP zumblo_http_request_duration_seconds Time from a request's last byte to its answer.\n";
    out += "# TYPE zumblo_http_request_duration_seconds histogram\n";
    for (std::size_t i = 0; i < kBuckets.size(); ++i)
        out += "zumblo_http_request_duration_seconds_bucket{le=\"" + number(kBuckets[i]) + "\"} " +
               std::to_string(buckets_[i]) + "\n";
    // The +Inf bucket must equal the histogram's count, so both are written from latencyCount_.
    out += "zumblo_http_request_duration_seconds_bucket{le=\"+Inf\"} " + std::to_string(latencyCount_) + "\n";
    out += "zumblo_http_request_duration_seconds_sum " + number(latencySum_) + "\n";
    out += "zumblo_http_request_duration_seconds_count " + std::to_string(latencyCount_) + "\n";
    out += "# HELP zumblo_service_requests_total Game service requests, by action and outcome.\n";
    out += "# TYPE zumblo_service_requests_total counter\n";
    for (const auto& [key, count] : actions_)
        out += "zumblo_service_requests_total{action=\"" + key.first + "\",outcome=\"" +
               (key.second ? "result" : "error") + "\"} " + std::to_string(count) + "\n";
    out += "# HELP zumblo_refused_requests_total Requests refused before they were handled, by reason.\n";
    out += "# TYPE zumblo_refused_requests_total counter\n";
    for (const auto& [reason, count] : refusals_)
        out += "zumblo_refused_requests_total{reason=\"" + reason + "\"} " + std::to_string(count) + "\n";
    out += "# HELP zumblo_open_connections Client connections open now.\n";
    out += "# TYPE zumblo_open_connections gauge\n";
    out += "zumblo_open_connections " + std::to_string(openConnections) + "\n";
    out += "# HELP zumblo_store_errors_total Store operations that failed.\n";
    out += "# TYPE zumblo_store_errors_total counter\n";
    out += "zumblo_store_errors_total " + std::to_string(storeErrors_) + "\n";
    return out;
}
