/*
 * Answers two POST endpoints that read and raise a player's invitation count. Each handler checks
 * its form fields first, refusing and logging a malformed request before the store is touched, and
 * then both go through changeCount, where a read is simply an addition of 0. The stored count
 * follows the recorded invitations and not the number a client claims.
 */
#include "server/InviteCountRoute.h"

#include <httplib.h>

#include <algorithm>

#include "engine/platform/Log.h"
#include "server/MakerRequest.h"
#include "server/RepeatedLog.h"
#include "service/EconomyLedger.h"
#include "service/LocalGameService.h"

namespace {

// Run at the start of each request's store work; once the table exists the statement changes
// nothing.
void ensureTable(ServiceStore& store) {
    store.execute("CREATE TABLE IF NOT EXISTS invite_counts (user_id INTEGER PRIMARY KEY, count INTEGER NOT NULL)");
}

// Adds `add` (0 reads it) to a known player's count and answers it; {"success":false} when the
// player is unknown. The count never passes the invitations the game service recorded as sent,
// so an AddValue nothing sent raises nothing; the invitation milestones the count reaches are
// granted in the same transaction, for the upload that adds them.
void changeCount(LocalGameService& service, const httplib::Request& request, httplib::Response& response,
                 long long userId, long long add, RepeatedLog& log) {
    MakerRequest::serve(service, request, response, userId, "invitation server", log, [&](ServiceStore& store, long long now) {
        ensureTable(store);
        if (!MakerRequest::isPlayer(store, userId)) return std::string(MakerRequest::kRefusal);
        // A player without a row counts as 0, so the row is made only by the first addition that
        // counts.
        long long count = store.queryInteger("SELECT count FROM invite_counts WHERE user_id = ?", {userId}, 0);
        if (add > 0) {
            long long sent = store.queryInteger("SELECT COUNT(*) FROM invitations WHERE sender_id = ?", {userId});
            // With 5 sent, 3 counted and 4 asked for, 2 are counted and the total becomes 5.
            // Should fewer be recorded than counted, the lower bound gives 0 and the count does
            // not fall.
            long long counted = std::clamp(sent - count, 0LL, add);
            if (counted < add)
                log.warning("invitation server: addition beyond the sent",
                            "invitation server: player " + std::to_string(userId) + " added " + std::to_string(add) +
                                " invitation(s), " + std::to_string(counted) + " of them sent and not counted yet;" +
                                " the count stays at " + std::to_string(count + counted));
            // Repeating an addition already counted in full ends here without a write or a grant.
            if (counted > 0) {
                store.execute("INSERT INTO invite_counts (user_id, count) VALUES (?, ?)"
                              " ON CONFLICT(user_id) DO UPDATE SET count = excluded.count",
                              {userId, count + counted});
                // Receives the count before and after, so it must run before count itself is
                // raised.
                EconomyLedger(store).grantInvitationMilestones(userId, count, count + counted, now);
                count += counted;
            }
        }
        return "{\"success\":true,\"count\":" + std::to_string(count) + "}";
    });
}

} // namespace

void InviteCountRoute::addRoutes(httplib::Server& server, LocalGameService& service, RepeatedLog& log) {
    // Service and log are captured by reference and must outlive the server's handlers.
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
        // Zero is refused here because changeCount would treat it as a plain read, and a negative
        // value likewise.
        if (!userId || !add || *add < 1 || *add > kMaxAdd) {
            log.warning("invitation server: malformed addition",
                        "invitation server: an addition from " + request.remote_addr + " is malformed");
            return MakerRequest::refuse(response);
        }
        changeCount(service, request, response, *userId, *add, log);
    });
}
