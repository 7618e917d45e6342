#include "server/InviteCountRoute.h"

#include <httplib.h>

#include "engine/platform/Log.h"
#include "server/MakerRequest.h"
#include "server/RepeatedLog.h"
#include "service/LocalGameService.h"

namespace {

void ensureTable(ServiceStore& store) {
    store.execute("CREATE TABLE IF NOT EXISTS invite_counts (user_id INTEGER PRIMARY KEY, count INTEGER NOT NULL)");
}

// Adds `add` (0 reads it) to a known player's count and answers it; {"success":false} when the
// player is unknown.
void changeCount(LocalGameService& service, const httplib::Request& request, httplib::Response& response,
                 long long userId, long long add, RepeatedLog& log) {
    MakerRequest::serve(service, request, response, userId, "invitation server", log, [&](ServiceStore& store, long long) {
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

void InviteCountRoute::addRoutes(httplib::Server& server, LocalGameService& service, RepeatedLog& log) {
    server.Post(kCountPath, [&service, &log](const httplib::Request& request, httplib::Response& response) {
        std::optional<long long> userId = MakerRequest::integer(request.body, "KakaoId");
        if (!userId) {
            log.warning("invitation server: malformed count",
                        "invitation server: a count request from " + request.remote_addr + " is malformed");
            return MakerRequest::refuse(response);
        }
        changeCount(service, request, response, *userId, 0, log);
    });
    server.Post(kAddPath, [&service, &log](const httplib::Request& request, httplib::Response& response) {
        std::optional<long long> userId = MakerRequest::integer(request.body, "KakaoId");
        std::optional<long long> add = MakerRequest::integer(request.body, "AddValue");
        if (!userId || !add || *add < 1 || *add > kMaxAdd) {
            log.warning("invitation server: malformed addition",
                        "invitation server: an addition from " + request.remote_addr + " is malformed");
            return MakerRequest::refuse(response);
        }
        changeCount(service, request, response, *userId, *add, log);
    });
}
