/*
 * Takes a posted push token through form checks, then does authorization, the account lookup and
 * the write in one store transaction. The outcome leaves the transaction in local flags, and the
 * HTTP answer is chosen from them afterwards. The table is created on demand, so both the handler
 * and storedToken call ensureTable before touching it.
 */
#include "server/DeviceTokenRoute.h"

#include <httplib.h>

#include <algorithm>

#include "engine/platform/Log.h"
#include "server/MakerRequest.h"
#include "service/LocalGameService.h"

namespace {

// Repeating this is harmless. The primary key on user_id is what the handler's ON CONFLICT clause
// relies on to keep one row per player.
void ensureTable(ServiceStore& store) {
    store.execute(
        "CREATE TABLE IF NOT EXISTS device_tokens (user_id INTEGER PRIMARY KEY, token TEXT NOT NULL,"
        " updated_at INTEGER NOT NULL)");
}

bool isDecimalId(const std::string& text) {
    // Eighteen digits at most fit a long long, so std::stoll in the handler cannot overflow; signs
    // and blanks are refused too.
    return !text.empty() && text.size() <= 18 && std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

// Push tokens are printable ASCII without blanks.
bool isTokenText(const std::string& text) {
    return !text.empty() && text.size() <= DeviceTokenRoute::kMaxTokenLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
}

void answer(httplib::Response& response, int status, const char* text) {
    response.status = status;
    response.set_content(std::string(text) + "\n", "text/plain");
}

} // namespace

void DeviceTokenRoute::addRoute(httplib::Server& server, LocalGameService& service) {
    // The handler keeps a reference to service, which therefore has to outlive the server's
    // routes.
    server.Post(kPath, [&service](const httplib::Request& request, httplib::Response& response) {
        std::string userId = request.get_param_value("userId");
        std::string token = request.get_param_value("deviceToken");
        if (!isDecimalId(userId) || !isTokenText(token)) {
            Log::warning("user info: a device token form from %s is malformed", request.remote_addr.c_str());
            answer(response, 400, "bad request");
            return;
        }
        long long id = std::stoll(userId);
        // The transaction body returns nothing, so these flags tell a refusal apart from a store
        // failure.
        bool known = false;
        bool authorized = false;
        bool stored = service.runInTransaction([&](ServiceStore& store, long long now) {
            // Checked before the table and the account are touched: a caller without the right
            // token changes nothing and does not learn whether the player exists.
            authorized = MakerRequest::authorizedFor(service, request, id, now);
            if (!authorized) return;
            ensureTable(store);
            known = store.queryInteger("SELECT COUNT(*) FROM accounts WHERE user_id = ? AND kind = 0", {id}) > 0;
            if (!known) return;
            // A second post replaces the token and its time instead of adding a row.
            store.execute(
                "INSERT INTO device_tokens (user_id, token, updated_at) VALUES (?, ?, ?)"
                " ON CONFLICT(user_id) DO UPDATE SET token = excluded.token, updated_at = excluded.updated_at",
                {id, token, now});
        });
        // Tested first, because after a failed transaction the flags may still be false and would
        // give a misleading 401 or 404.
        if (!stored) return answer(response, 500, "store failure");
        if (!authorized) {
            Log::warning("user info: a device token for player %lld from %s has no valid access token", id,
                         request.remote_addr.c_str());
            response.set_header("WWW-Authenticate", "Bearer");
            return answer(response, 401, "unauthorized");
        }
        if (!known) {
            Log::info("user info: a device token for unknown player %lld refused", id);
            return answer(response, 404, "unknown player");
        }
        Log::info("user info: device token of player %lld kept", id);
        answer(response, 200, "ok");
    });
}

std::string DeviceTokenRoute::storedToken(LocalGameService& service, long long userId) {
    std::string token;
    service.runInTransaction([&](ServiceStore& store, long long) {
        // Needed even for reading: before the first post there may be no table to query.
        ensureTable(store);
        for (const StoreRow& row : store.query("SELECT token FROM device_tokens WHERE user_id = ?", {userId}))
            token = row.text(0);
    });
    return token;
}
