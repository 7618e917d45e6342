/*
 * Stores answers in answered_requests by account and request key, and finds them again for a
 * repeated request. The caller looks with find() first and calls keep() only for a request it has
 * just applied.
 */
#include "service/AnsweredRequests.h"

#include <algorithm>
#include <cctype>

#include "service/ServiceStore.h"

bool AnsweredRequests::usableKey(const std::string& key) {
    // The cast matters: isalnum is undefined for negative char values, which bytes above 127 can
    // be.
    return !key.empty() && key.size() <= kMaxKeyLength && std::all_of(key.begin(), key.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
    });
}

std::optional<ServiceAnswer> AnsweredRequests::find(long long userId, const std::string& key) {
    std::vector<StoreRow> rows = store_.query(
        "SELECT success, answer FROM answered_requests WHERE user_id = ? AND request_key = ?", {userId, key});
    if (rows.empty()) return std::nullopt;
    return ServiceAnswer{rows[0].integer(0) != 0, rows[0].text(1)};
}

// Trims to the newest 299 answers, then inserts one, which makes 300. answer_id decides which are
// newest, while answered_at only decides age.
void AnsweredRequests::keep(long long userId, const std::string& key, const ServiceAnswer& answer, long long now) {
    // Room for the new answer is made first, so it is never the one dropped.
    store_.execute(
        "DELETE FROM answered_requests WHERE user_id = ? AND (answered_at < ? OR answer_id NOT IN"
        " (SELECT answer_id FROM answered_requests WHERE user_id = ? ORDER BY answer_id DESC LIMIT ?))",
        {userId, now - kKeptSeconds, userId, kKeptPerAccount - 1});
    store_.execute(
        "INSERT INTO answered_requests (user_id, request_key, success, answer, answered_at) VALUES (?, ?, ?, ?, ?)",
        {userId, key, answer.success ? 1LL : 0LL, answer.text, now});
}

void AnsweredRequests::forget(long long userId) {
    store_.execute("DELETE FROM answered_requests WHERE user_id = ?", {userId});
}
