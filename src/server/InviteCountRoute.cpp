#include "server/InviteCountRoute.h"

#include <httplib.h>

#include "engine/platform/Log.h"
#include "server/MakerRequest.h"
#include "service/LocalGameService.h"

namespace {

void ensureTable(ServiceStore& store) {
    store.execute("CREATE TABLE IF NOT EXISTS invite_counts (user_id INTEGER PRIMARY KEY, count INTEGER NOT NULL)");
}

// Adds `add` (0 reads it) to a known player's count and answers it; {"success":false} when the
// player is unknown.
void changeCount(LocalGameService& service, const httplib::Request& request, httplib::Response& response,
                 long long userId, long long add) {
    MakerRequest::serve(service, request, response, userId, "invitation server", [&](ServiceStore& store, long long) {
        ensureTable(store);
        if (!MakerRequest::isPlayer(store, userId)) return std::string(MakerRequest::kRefusal);
        if (add > 0)
            store.execute("INSERT INTO invite_counts (user_id, count) VALUES (?, ?)"
                          " ON CONFLICT(user_id) DO UPDATE SET count = invite_counts.count + excluded.count",
                          {userId, add});
        long long count = store.queryInteger("SELECT count FROM invite_counts WHERE user_id = ?", {userId}, 0);
        return "{\"success\":true,\"count\":" + std::to_string(count) + "}";
    });
}

} // namespace

void InviteCountRoute::addRoutes(httplib::Server& server, LocalGameService& service) {
    server.Post(kCountPath, [&service](const httplib::Request& request, httplib::Response& response) {
        std::optional<long long> userId = MakerRequest::integer(request.body, "KakaoId");
        if (!userId) {
            Log::warning("invitation server: a count request from %s is malformed", request.remote_addr.c_str());
            return MakerRequest::refuse(response);
        }
        changeCount(service, request, response, *userId, 0);
    });
    server.Post(kAddPath, [&service](const httplib::Request& request, httplib::Response& response) {
        std::optional<long long> userId = MakerRequest::integer(request.body, "KakaoId");
        std::optional<long long> add = MakerRequest::integer(request.body, "AddValue");
        if (!userId || !add || *add < 1 || *add > kMaxAdd) {
            Log::warning("invitation server: an addition from %s is malformed", request.remote_addr.c_str());
            return MakerRequest::refuse(response);
        }
        changeCount(service, request, response, *userId, *add);
    });
}
