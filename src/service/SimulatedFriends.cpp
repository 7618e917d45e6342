/*
 * Fills the accounts table with simulated players and messenger friends, then plays the simulated
 * players forward hour by hour. Nothing runs on a timer: advance catches up when it is called,
 * from the hour kept in the meta table, which seedIfMissing sets first. Games and hearts are drawn
 * from a hash of friend and hour, so the same hour gives the same draw on every instance. No
 * transaction is opened here.
 */
#include "service/SimulatedFriends.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>
#include <string>

#include "service/ServiceSchema.h"
#include "service/ServiceStore.h"

namespace {

constexpr long long kHour = 3600;
// These values are stored in accounts.kind, so changing one would misread existing rows.
constexpr long long kPlayerKind = 0;
constexpr long long kSimulatedKind = 1;
constexpr long long kTalkKind = 2;

struct SeedPlayer {
    const char* nickname;
    // Public data: "AD|1|" then king, then the entry numbers (1-based, 0 none) of wings, neck,
    // glasses, hat, colour and weapon, then the status message, each ending in "|".
    const char* publicData;
    long long exp;
    // The season scores are more than starting values: playHours also derives the player's typical
    // score from them.
    long long season;
    long long lastSeason;
    bool blocksMessages;
};

// A row's position fixes its account id, and playHours finds the seed again by that position.
// Reordering or inserting rows would pair accounts already stored with another player's scores.
const SeedPlayer kPlayers[] = {
    {"딸기공주", "AD|1|1|22|17|0|7|2|2|딸기 주세요~|", 5400, 182000, 240500, false},
    {"줌블로킹", "AD|1|2|23|18|14|8|3|4|이번 주도 1등!|", 31000, 455000, 512300, false},
    {"퍼즐왕자", "AD|1|0|0|17|12|0|4|1||", 900, 64000, 98000, false},
    {"하늘다람쥐", "AD|1|3|24|19|15|9|5|5|하트 보내요|", 12500, 231000, 187000, false},
    {"꿀벌", "AD|1|1|0|0|13|0|1|3|꿀 모으는 중|", 2400, 0, 45200, false},
    {"도토리", "AD|1|0|25|20|0|10|6|6||", 60100, 301500, 0, true},
    {"별빛소녀", "AD|1|2|0|21|16|11|2|7|주말에 만나요|", 300, 12800, 30100, false},
    {"번개", "AD|1|3|26|0|0|11|3|8||", 8800, 120000, 150000, false},
};

struct SeedTalkFriend {
    const char* nickname;
    bool supportedDevice;
    bool blocksMessages;
};

const SeedTalkFriend kTalkFriends[] = {
    {"김민지", true, false},   {"이서준", true, false},   {"박지우", false, false}, {"최하은", true, false},
    {"정도윤", true, true},    {"강서연", false, false},  {"조예준", true, false},  {"윤지아", true, false},
    {"장시우", true, false},   {"임하린", false, false},  {"한주원", true, false},  {"오수아", true, false},
};

// The asset tree holds kPictureCount portraits; the circle shares them round.
constexpr int kPictureCount = 12;

// Numbers wrap round: index 11 gives friend_12 and index 12 gives friend_1 again.
std::string picturePath(int index) { return "profile/friend_" + std::to_string(index % kPictureCount + 1) + ".png"; }

// A well-mixed number from a friend and an hour (splitmix64).
std::uint64_t mix(long long friendId, long long hour, std::uint64_t salt) {
    // Unsigned arithmetic wraps on overflow, which the mixing relies on. The salt keeps draws for
    // the same friend and hour apart: 1 for games, 2 for hearts.
    std::uint64_t z = static_cast<std::uint64_t>(friendId) * 0x9E3779B97F4A7C15ULL ^
                      static_cast<std::uint64_t>(hour) * 0xBF58476D1CE4E5B9ULL ^ salt;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

} // namespace

void SimulatedFriends::seedIfMissing(long long now) {
    // A single account of another kind counts as seeded, so rows added to the lists later do not
    // reach an existing database.
    if (store_.queryInteger("SELECT COUNT(*) FROM accounts WHERE kind <> ?", {kPlayerKind}) > 0) return;
    long long id = kFirstPlayerId;
    int index = 0;
    for (const SeedPlayer& p : kPlayers) {
        store_.execute(
            "INSERT INTO accounts (user_id, kind, nickname, picture, message_blocked, exp, heart, public_data,"
            " best_score, season_score, last_season_score, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id++, kSimulatedKind, std::string(p.nickname), picturePath(index++), p.blocksMessages ? 1LL : 0LL, p.exp,
             static_cast<long long>(settings_.rechargeableHeart), std::string(p.publicData),
             std::max(p.season, p.lastSeason), p.season, p.lastSeason, now});
    }
    // The ids restart in their own range, but index runs on, so the portraits continue after those
    // of the players.
    id = kFirstTalkFriendId;
    for (const SeedTalkFriend& t : kTalkFriends) {
        store_.execute(
            "INSERT INTO accounts (user_id, kind, nickname, picture, supported_device, message_blocked, created_at)"
            " VALUES (?, ?, ?, ?, ?, ?, ?)",
            {id++, kTalkKind, std::string(t.nickname), picturePath(index++), t.supportedDevice ? 1LL : 0LL,
             t.blocksMessages ? 1LL : 0LL, now});
    }
    // Starting the mark at the current hour keeps the first advance from playing hours before the
    // seeding.
    ServiceSchema::setMeta(store_, "simulated_until", now / kHour);
}

void SimulatedFriends::advance(long long userId, long long now) {
    long long done = store_.queryInteger("SELECT value FROM meta WHERE key = 'simulated_until'", {}, now / kHour);
    long long current = now / kHour;
    if (current < done) {
        // A clock set back starts over from its hour rather than waiting for the old one.
        store_.execute("UPDATE meta SET value = ? WHERE key = 'simulated_until'", {current});
    } else if (current > done) {
        // Claimed by one conditional update, so that requests arriving together (on several
        // instances) play each hour once.
        bool claimed = !store_.query("UPDATE meta SET value = ? WHERE key = 'simulated_until' AND"
                                     " CAST(value AS BIGINT) = ? RETURNING key",
                                     {current, done})
                            .empty();
        // With done 100 and current 103, hours 101 to 103 are played if the step limit allows.
        // Hours before the limit are skipped, since the mark has already moved to current.
        if (claimed) playHours(std::max(done + 1, current - kMaxHoursPerStep + 1), current);
    }
    // Runs even when no new hour was claimed, because hearts depend on this player's own history
    // and not on the shared mark.
    sendHeartsTo(userId, now);
}

void SimulatedFriends::playHours(long long first, long long last) {
    constexpr long long seedCount = static_cast<long long>(std::size(kPlayers));
    for (long long index = 0; index < seedCount; ++index) {
        long long id = kFirstPlayerId + index;
        const SeedPlayer& seed = kPlayers[index];
        long long typical = std::max({seed.season, seed.lastSeason, kMinTypicalScore});
        long long best = 0, exp = 0;
        for (long long hour = first; hour <= last; ++hour) {
            std::uint64_t r = mix(id, hour, 1);
            if (r % 6 != 0) continue;  // no game this hour
            // r is a multiple of 6 here, so it is divided first; r % 80 alone would give only even
            // numbers. The factor runs from 40 to 119 percent: a typical score of 240500 gives
            // 96200 to 286195.
            long long score = typical * static_cast<long long>(40 + r / 6 % 80) / 100;
            best = std::max(best, score);
            exp += score * 97 / 100000;
        }
        if (best == 0) continue;
        // All hours go into one update per friend. The scores keep the best single game, not a
        // sum, and exp stays as it is when the gain would take it past INT32_MAX.
        store_.execute(
            "UPDATE accounts SET season_score = CASE WHEN season_score > ? THEN season_score ELSE ? END,"
            " best_score = CASE WHEN best_score > ? THEN best_score ELSE ? END,"
            " exp = CASE WHEN exp > ? THEN exp ELSE exp + ? END WHERE user_id = ? AND kind = ?",
            {best, best, best, best, INT32_MAX - exp, exp, id, kSimulatedKind});
    }
}

void SimulatedFriends::sendHeartsTo(long long userId, long long now) {
    std::vector<StoreRow> player =
        store_.query("SELECT created_at FROM accounts WHERE user_id = ? AND kind = ? AND message_blocked = 0",
                     {userId, kPlayerKind});
    // Simulated accounts, unknown ids and players who block messages end here without hearts.
    if (player.empty()) return;
    long long current = now / kHour;
    // Hearts start with the first full hour after the account was made: created at second 7300, in
    // hour 2, it can get them from hour 3.
    long long earliest = std::max(player[0].integer(0) / kHour + 1, current - kMaxHoursPerStep + 1);
    for (const StoreRow& f : store_.query(
             "SELECT a.user_id, (SELECT sent_at FROM sends s WHERE s.sender_id = a.user_id AND s.receiver_id = ?"
             " AND s.kind = 0) FROM accounts a WHERE a.kind = ? ORDER BY a.user_id",
             {userId, kSimulatedKind})) {
        // A friend who has not sent a heart yet has a NULL time, which reads as 0 and so sets no
        // limit.
        long long id = f.integer(0), last = f.integer(1);
        // The friend's latest hour of hearts that the message interval allows; one heart for all
        // the hours since the player last looked.
        for (long long hour = current; hour >= std::max(earliest, last / kHour + 1); --hour) {
            // The heart is dated to the start of its hour, not to now. One for hour 50 is stored
            // as 180000, and the next search then goes back no further than hour 51.
            long long at = hour * kHour;
            if (mix(id, hour, 2) % 10 != 0 || at - last < settings_.gameMessageInterval) continue;
            store_.execute("INSERT INTO messages (receiver_id, sender_id, heart, message, sent_at) VALUES (?, ?, 1, ?, ?)",
                           {userId, id, std::string("딸기 받아라!"), at});
            // Without this row the next call would draw the same hour again and send the same
            // heart twice.
            store_.execute("INSERT INTO sends (sender_id, receiver_id, kind, sent_at) VALUES (?, ?, 0, ?)"
                           " ON CONFLICT (sender_id, receiver_id, kind) DO UPDATE SET sent_at = excluded.sent_at",
                           {id, userId, at});
            break;
        }
    }
}

void SimulatedFriends::welcome(long long userId, long long now) {
    // No row goes into sends, so the greeting does not delay the friend's next heart. Nothing
    // checks for an earlier greeting: each call adds another message.
    store_.execute("INSERT INTO messages (receiver_id, sender_id, heart, message, sent_at) VALUES (?, ?, 1, ?, ?)",
                   {userId, kFirstPlayerId, std::string("줌블로에 온 걸 환영해!"), now});
}
