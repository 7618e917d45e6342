/*
 * Stores answers by account and request key, so a repeated request can get its earlier answer
 * instead of being applied again. The caller looks a key up first and keeps the answer after
 * handling a new request; neither step checks the key's form, which usableKey() is for.
 */
#include "service/AnsweredRequests.h"

#include <algorithm>
#include <cctype>

#include "service/AccountTokens.h"
#include "service/ServiceStore.h"

bool AnsweredRequests::usableKey(const std::string& key) {
    return !key.empty() && key.size() <= kMaxKeyLength && std::all_of(key.begin(), key.end(), [](char c) {
        // isalnum is undefined for negative values, hence the cast.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
    });
}

// Age is not checked here: an answer past its time can still be found until the account's next
// keep() deletes it.
std::optional<AnsweredRequests::Found> AnsweredRequests::find(long long userId, const std::string& key,
                                                              const std::string& request) {
    std::vector<StoreRow> rows = store_.query(
        "SELECT success, answer, request_digest FROM answered_requests WHERE user_id = ? AND request_key = ?",
        {userId, key});
    if (rows.empty()) return std::nullopt;
    // Answers kept before requests were told apart carry no digest and match any request.
    std::string digest = rows[0].text(2);
    return Found{{rows[0].integer(0) != 0, rows[0].text(1)}, digest.empty() || digest == AccountTokens::digest(request)};
}

// The limit of 299 leaves the newest 299 answers, and the insert makes 300. An answer exactly 24
// hours old still stays.
void AnsweredRequests::keep(long long userId, const std::string& key, const std::string& request,
                            const ServiceAnswer& answer, long long now) {
    // Room for the new answer is made first, so it is never the one dropped.
    store_.execute(
        "DELETE FROM answered_requests WHERE user_id = ? AND (answered_at < ? OR answer_id NOT IN"
        " (SELECT answer_id FROM answered_requests WHERE user_id = ? ORDER BY answer_id DESC LIMIT ?))",
        {userId, now - kKeptSeconds, userId, kKeptPerAccount - 1});
    store_.execute(
        "INSERT INTO answered_requests (user_id, request_key, success, answer, answered_at, request_digest)"
        " VALUES (?, ?, ?, ?, ?, ?)",
        {userId, key, answer.success ? 1LL : 0LL, answer.text, now, AccountTokens::digest(request)});
}

void AnsweredRequests::forget(long long userId) {
    store_.execute("DELETE FROM answered_requests WHERE user_id = ?", {userId});
}
