/*
 * Answers the two message endpoints from tables in the game service's store. Each handler reads
 * its numbers from the body and lets MakerRequest::serve run its work in one transaction, where
 * ensureTables comes first because the later queries need the tables. Asking for messages can
 * itself write: it seeds a new player's gifts and claims the week's ranking reward. Deleting one
 * gift hands its value to EconomyLedger, while a withdrawal removes the rows without granting
 * them. addGift puts rows into the same event_messages table from outside the endpoints.
 */
#include "server/MessageRoute.h"

#include <httplib.h>

#include "engine/platform/Log.h"
#include "server/MakerRequest.h"
#include "server/RepeatedLog.h"
#include "service/EconomyLedger.h"
#include "service/FriendGraph.h"
#include "service/JsonOut.h"
#include "service/LocalGameService.h"
#include "service/ServiceSchema.h"
#include "service/WeeklyReset.h"

namespace {

struct SeedNotice {
    const char* eventId;
    const char* image;
};
// The notice pictures served under event/ver1.2/.
constexpr SeedNotice kNotices[] = {
    {"welcome", "event_welcome.png"},
    {"honey_time", "event_honey_time.png"},
    {"level5", "event_level5.png"},
};

struct SeedGift {
    const char* type;
    long long value;
};
// Stored as rows, not granted at once: the player gets the 1000 honey and the 30 giftPoint when
// deleteGift hands out each row.
constexpr SeedGift kWelcomeGifts[] = {{"honey", 1000}, {"giftPoint", 30}};

// message_seeds remembers the player separately from the gifts. Once both gifts are handed out,
// event_messages has no row left for the player, and without this mark the next request would seed
// them again.
void seedPlayer(ServiceStore& store, long long userId, long long now) {
    if (store.queryInteger("SELECT COUNT(*) FROM message_seeds WHERE user_id = ?", {userId}) > 0) return;
    store.execute("INSERT INTO message_seeds (user_id) VALUES (?)", {userId});
    for (const SeedGift& gift : kWelcomeGifts)
        store.execute("INSERT INTO event_messages (user_id, gift_type, gift_value, created_at) VALUES (?, ?, ?, ?)",
                      {userId, std::string(gift.type), gift.value, now});
}

// Once per ranking week, for a player who has a score from last week.
bool takeRankingReward(LocalGameService& service, ServiceStore& store, long long userId, long long now) {
    const ServiceSettings& settings = service.settings();
    // The last reset stands for the week, so the value stays the same until the next one. With S
    // for this week, the first rewarded request inserts (player, S) and gets true; later ones find
    // that row and get false.
    long long season = WeeklyReset(settings.scoreResetWday, settings.scoreResetHour).last(now);
    if (store.queryInteger("SELECT last_season_score FROM accounts WHERE user_id = ?", {userId}) <= 0) return false;
    if (store.queryInteger("SELECT COUNT(*) FROM ranking_rewards WHERE user_id = ? AND season = ?", {userId, season}) > 0)
        return false;
    // The flag and the grant share the caller's transaction, so neither is stored without the
    // other.
    store.execute("INSERT INTO ranking_rewards (user_id, season) VALUES (?, ?)", {userId, season});
    FriendGraph friends(store, settings.everyoneFriends);
    EconomyLedger(store).grantRankingReward(userId, friends, now);
    return true;
}

constexpr const char* kDeleted = "{\"success\":true}";

// True when the gift was there (it is handed out once); kAllMessages deletes every gift of the
// player, and a withdrawing player with nothing left to hand out is as good as deleted.
bool deleteGift(ServiceStore& store, long long userId, long long messageId, long long now) {
    // Tested first, as -1 is no row's id. This path does not call the ledger: the gifts are gone
    // without being granted.
    if (messageId == MessageRoute::kAllMessages) {
        store.execute("DELETE FROM event_messages WHERE user_id = ?", {userId});
        Log::info("message server: every gift of player %lld deleted", userId);
        return true;
    }
    // Handed out once: granted in the same transaction, so the upload that adds the gift is accepted.
    std::vector<StoreRow> gift = store.query(
        "DELETE FROM event_messages WHERE message_id = ? AND user_id = ? RETURNING gift_type, gift_value",
        {messageId, userId});
    // The delete returns the row it removed, and matches only this player's rows. A second
    // deletion of the same id, or one naming another player's gift, returns no row, so nothing is
    // granted.
    bool there = !gift.empty();
    if (there) EconomyLedger(store).grantEventGift(userId, gift[0].text(0), gift[0].integer(1), now);
    if (there) Log::info("message server: gift %lld of player %lld handed out", messageId, userId);
    else Log::info("message server: gift %lld of player %lld is not there", messageId, userId);
    return there;
}

} // namespace

// Can run at the start of every transaction, as tables are made only when absent. The meta table
// must already exist, since the seeding flag is kept there.
void MessageRoute::ensureTables(ServiceStore& store) {
    // AUTOINCREMENT does not reuse the id of a deleted gift, so a late deletion with an old id
    // cannot hit a newer gift.
    store.execute(
        "CREATE TABLE IF NOT EXISTS event_messages (message_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " user_id INTEGER NOT NULL, gift_type TEXT NOT NULL, gift_value INTEGER NOT NULL, created_at INTEGER NOT NULL)");
    store.execute("CREATE TABLE IF NOT EXISTS message_seeds (user_id INTEGER PRIMARY KEY)");
    store.execute(
        "CREATE TABLE IF NOT EXISTS action_events (position INTEGER PRIMARY KEY, event_id TEXT NOT NULL,"
        " event_type TEXT NOT NULL, image_name TEXT NOT NULL DEFAULT '', start_date TEXT NOT NULL DEFAULT '',"
        " end_date TEXT NOT NULL DEFAULT '')");
    store.execute(
        "CREATE TABLE IF NOT EXISTS ranking_rewards (user_id INTEGER NOT NULL, season INTEGER NOT NULL,"
        " PRIMARY KEY (user_id, season))");
    // The flag in meta decides, not an empty action_events, so notices removed later do not come
    // back.
    if (store.queryInteger("SELECT value FROM meta WHERE key = 'action_events_seeded'", {}) > 0) return;
    long long position = 0;
    for (const SeedNotice& notice : kNotices)
        store.execute("INSERT INTO action_events (position, event_id, event_type, image_name) VALUES (?, ?, 'notice', ?)",
                      {++position, std::string(notice.eventId), std::string(notice.image)});
    ServiceSchema::setMeta(store, "action_events_seeded", 1);
}

std::string MessageRoute::messagesAnswer(LocalGameService& service, ServiceStore& store, long long userId,
                                         long long now) {
    // Seeding comes before the list is read, so a new player's first answer already holds the
    // welcome gifts.
    seedPlayer(store, userId, now);
    JsonOut out;
    // takeRankingReward claims and grants the reward while the JSON is built, so a second run of
    // messagesAnswer in the same week gives false here.
    out.beginObject().member("success", true).member("rankingReward", takeRankingReward(service, store, userId, now));
    out.beginArray("messages");
    for (const StoreRow& row : store.query(
             "SELECT message_id, gift_type, gift_value FROM event_messages WHERE user_id = ? ORDER BY message_id",
             {userId}))
        out.beginObject().member("MessageId", row.integer(0)).member("GiftType", row.text(1))
            .member("GiftValue", row.integer(2)).endObject();
    out.endArray().beginArray("event");
    for (const StoreRow& row : store.query(
             "SELECT event_id, event_type, image_name, start_date, end_date FROM action_events ORDER BY position")) {
        out.beginObject().member("EventId", row.text(0)).member("EventType", row.text(1));
        // Empty columns are left out of the answer. The seeded notices have no dates, so the first
        // one is {"EventId":"welcome","EventType":"notice","ImageName":"event_welcome.png"}.
        if (!row.text(2).empty()) out.member("ImageName", row.text(2));
        if (!row.text(3).empty()) out.member("StartDate", row.text(3));
        if (!row.text(4).empty()) out.member("EndDate", row.text(4));
        out.endObject();
    }
    out.endArray().endObject();
    return out.str();
}

void MessageRoute::addRoutes(httplib::Server& server, LocalGameService& service, RepeatedLog& log) {
    server.Post(kRequestPath, [&service, &log](const httplib::Request& request, httplib::Response& response) {
        std::optional<long long> userId = MakerRequest::integer(request.body, "KakaoId");
        if (!userId) {
            log.warning("message server: malformed", "message server: a request from " + request.remote_addr + " is malformed");
            return MakerRequest::refuse(response);
        }
        // Seeding and the ranking reward's flag change the store: a lost answer's retry must not
        // lose the reward.
        MakerRequest::serve(service, request, response, *userId, "message server", log, [&](ServiceStore& store, long long now) {
            ensureTables(store);
            return MakerRequest::isPlayer(store, *userId) ? messagesAnswer(service, store, *userId, now)
                                                          : std::string(MakerRequest::kRefusal);
        });
    });
    server.Post(kDeletePath, [&service, &log](const httplib::Request& request, httplib::Response& response) {
        std::optional<long long> userId = MakerRequest::integer(request.body, "KakaoId");
        std::optional<long long> messageId = MakerRequest::integer(request.body, "MessageId");
        if (!userId || !messageId) {
            log.warning("message server: malformed deletion",
                        "message server: a deletion from " + request.remote_addr + " is malformed");
            return MakerRequest::refuse(response);
        }
        MakerRequest::serve(service, request, response, *userId, "message server", log, [&](ServiceStore& store, long long now) {
            ensureTables(store);
            return deleteGift(store, *userId, *messageId, now) ? std::string(kDeleted) : std::string(MakerRequest::kRefusal);
        });
    });
}

long long MessageRoute::addGift(LocalGameService& service, long long userId, const std::string& type, long long value) {
    long long id = 0;
    service.runInTransaction([&](ServiceStore& store, long long now) {
        ensureTables(store);
        // RETURNING gives the id of the row just inserted, which is the MessageId that later
        // deletes it.
        id = store.queryInteger(
            "INSERT INTO event_messages (user_id, gift_type, gift_value, created_at) VALUES (?, ?, ?, ?)"
            " RETURNING message_id",
            {userId, type, value, now});
    });
    return id;
}
