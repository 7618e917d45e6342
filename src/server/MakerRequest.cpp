/*
 * Takes a maker JSON request from its body and headers to its answer. A route reads its whole
 * numbers with integer and passes the player to serve, which opens one transaction, matches the
 * bearer token to that player and runs the route's work through answerOnce. The token check, the
 * work and the kept answer share that transaction, so when it fails the caller gets kRefusal and
 * not the JSON already made.
 */
#include "server/MakerRequest.h"

#include <httplib.h>
#include <rapidjson/document.h>

#include <cctype>
#include <string_view>

#include "engine/core/JsonReader.h"
#include "engine/platform/Log.h"
#include "server/RepeatedLog.h"
#include "service/AnsweredRequests.h"
#include "service/LocalGameService.h"
#include "service/ServiceStore.h"
#include "service/ServiceWire.h"

// The size is checked first, so an oversized body is not parsed at all. The type is strict: 5 is
// taken, while "5" and 5.0 give none.
std::optional<long long> MakerRequest::integer(const std::string& body, const char* key) {
    if (body.size() > kMaxBodyBytes) return std::nullopt;
    rapidjson::Document document;
    if (!JsonReader::parseObject(document, body)) return std::nullopt;
    auto member = document.FindMember(key);
    if (member == document.MemberEnd() || !member->value.IsInt64()) return std::nullopt;
    return member->value.GetInt64();
}

bool MakerRequest::isPlayer(ServiceStore& store, long long userId) {
    return store.queryInteger("SELECT COUNT(*) FROM accounts WHERE user_id = ? AND kind = 0", {userId}) > 0;
}

// The token is what remains after the scheme without the spaces around it: in "Bearer  abc " the
// first non-space from index 7 is at 8 and the last at 10, so three characters, "abc", are
// returned.
std::string MakerRequest::bearerToken(const httplib::Request& request) {
    std::string header = request.get_header_value("Authorization");
    constexpr std::string_view kScheme = "bearer ";
    if (header.size() <= kScheme.size()) return {};
    for (std::size_t i = 0; i < kScheme.size(); ++i)  // the scheme is case-insensitive
        if (std::tolower(static_cast<unsigned char>(header[i])) != kScheme[i]) return {};
    std::size_t start = header.find_first_not_of(' ', kScheme.size());
    std::size_t end = header.find_last_not_of(' ');
    return start == std::string::npos ? std::string() : header.substr(start, end + 1 - start);
}

bool MakerRequest::authorizedFor(LocalGameService& service, const httplib::Request& request, long long userId,
                                 long long now) {
    std::string token = bearerToken(request);
    // ReplayRoute reads owner 0 as no owner, so a body naming player 0 must not get as far as the
    // comparison.
    return !token.empty() && userId > 0 && service.accessTokenOwner(token, now) == userId;
}

std::string MakerRequest::answerOnce(ServiceStore& store, const httplib::Request& request, long long userId,
                                     long long now, const std::function<std::string()>& work) {
    std::string key = request.get_header_value(ServiceWire::kRequestKeyHeader);
    if (!key.empty() && !AnsweredRequests::usableKey(key)) {
        Log::warning("maker server: a request key that is not a short text of letters and digits; ignored");
        // An unusable key is dropped, not refused: the work still runs, but a resend would run it
        // again.
        key.clear();
    }
    if (key.empty()) return work();
    // The route is part of the request: one key on two routes is two requests.
    std::string text = request.path + "\n" + request.body;
    AnsweredRequests answered(store);
    if (std::optional<AnsweredRequests::Found> kept = answered.find(userId, key, text)) {
        // The key was first used with another path or body, so work does not run and the first
        // answer is not given out.
        if (!kept->sameRequest) {
            Log::warning("maker server: a request key of player %lld was sent again with another request; refused",
                         userId);
            return kRefusal;
        }
        Log::info("maker server: %s sent again; its first answer is given again", request.path.c_str());
        return kept->answer.text;
    }
    std::string json = work();
    // Kept in the same transaction as the work. Refusals are kept too, so a resend repeats the
    // refusal instead of trying again.
    answered.keep(userId, key, text, {json != kRefusal, json}, now);
    return json;
}

void MakerRequest::serve(LocalGameService& service, const httplib::Request& request, httplib::Response& response,
                         long long userId, const char* server, RepeatedLog& log, const Work& work) {
    std::string json;
    bool authorized = false;
    bool done = service.runInTransaction([&](ServiceStore& store, long long now) {
        authorized = authorizedFor(service, request, userId, now);
        if (authorized) json = answerOnce(store, request, userId, now, [&] { return work(store, now); });
    });
    // The 401 needs a transaction that went through; a failed one is answered below as a plain
    // refusal, whatever the token was.
    if (done && !authorized) {
        log.warning(std::string(server) + ": no token", std::string(server) + ": a request for player " +
                                                            std::to_string(userId) + " from " + request.remote_addr +
                                                            " has no valid token");
        return unauthorized(response);
    }
    if (!done) return refuse(response);
    answer(response, json);
}

void MakerRequest::unauthorized(httplib::Response& response) {
    response.status = 401;
    response.set_header("WWW-Authenticate", "Bearer");
    refuse(response);
}

void MakerRequest::answer(httplib::Response& response, const std::string& json) {
    response.set_content(json, "application/json");
}

void MakerRequest::refuse(httplib::Response& response) { answer(response, kRefusal); }
