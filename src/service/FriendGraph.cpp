/*
 * Turns friend codes into friendships and answers whose lists and rankings a player appears in. A
 * friendship is two mirrored rows, one per direction, so reads need only look up user_id, while
 * writes and deletes must treat both rows together. A request row with refused_at 0 is waiting;
 * any other value is the time it was refused. A code from codeOf is typed by another player into
 * request, which leaves a waiting row for answer or, when both have asked, goes straight to
 * befriend. An empty Outcome means success, and the friendships themselves live in the store, not
 * in this object.
 */
#include "service/FriendGraph.h"

#include <cctype>
#include <cstring>

#include "engine/platform/Log.h"
#include "service/AccountTokens.h"
#include "service/JsonOut.h"
#include "service/ServiceStatus.h"

namespace {

// Values of accounts.kind as stored, so changing one would misread the rows already saved.
constexpr long long kPlayerKind = 0;
constexpr long long kSimulatedKind = 1;
constexpr long long kTalkKind = 2;
// Fresh codes that happen to be taken already are drawn again at most this often.
constexpr int kCodeAttempts = 8;
// A circle's id list is padded (with the player's own id) to this many, or a power of two times it.
constexpr std::size_t kShortestCircleList = 16;

// Draws four hex digits per letter and takes them modulo the alphabet's 31 letters: "0020" is 32,
// and 32 % 31 = 1 picks '3'. Uniqueness is not checked here but by the insert in codeOf.
std::string randomCode() {
    std::string random = AccountTokens::randomHex(FriendGraph::kCodeLength * 2);
    if (random.empty()) throw StoreError("no random bytes for a friend code");
    const std::size_t letters = std::strlen(FriendGraph::kCodeAlphabet);
    std::string code;
    for (std::size_t i = 0; i < FriendGraph::kCodeLength; ++i) {
        // Two bytes per letter keep the modulo's bias below one in two thousand.
        unsigned value = static_cast<unsigned>(std::stoul(random.substr(i * 4, 4), nullptr, 16));
        code += FriendGraph::kCodeAlphabet[value % letters];
    }
    return code;
}

} // namespace

// The SQL and its parameters belong together: the number and order of the question marks match the
// parameter list. The player's own id is always included.
FriendGraph::Circle FriendGraph::circleOf(long long user) {
    if (everyone_) return {"SELECT user_id FROM accounts WHERE kind <> ? OR user_id = ?", {kTalkKind, user}};
    std::vector<long long> ids{user};
    for (const StoreRow& row : store_.query("SELECT friend_id FROM friendships WHERE user_id = ?"
                                            " UNION ALL SELECT user_id FROM accounts WHERE kind = ?",
                                            {user, kSimulatedKind}))
        ids.push_back(row.integer(0));
    // Doubles until the ids fit: 21 ids give a list of 32, 33 give 64. Repeating the player's own
    // id as filler is harmless, since IN ignores duplicates.
    std::size_t length = kShortestCircleList;
    while (length < ids.size()) length *= 2;
    ids.resize(length, user);
    Circle circle{"?", std::vector<StoreValue>(ids.begin(), ids.end())};
    // Starts at 1 because the SQL already holds the first question mark.
    for (std::size_t i = 1; i < length; ++i) circle.sql += ", ?";
    return circle;
}

// An unknown account and one of kTalkKind are in nobody's circle, even when everyone is a friend,
// so this test comes before the others.
bool FriendGraph::inCircle(long long user, long long other) {
    std::vector<StoreRow> rows = store_.query("SELECT kind FROM accounts WHERE user_id = ?", {other});
    if (rows.empty() || rows[0].integer(0) == kTalkKind) return false;
    if (everyone_ || rows[0].integer(0) == kSimulatedKind || other == user) return true;
    return store_.queryInteger("SELECT COUNT(*) FROM friendships WHERE user_id = ? AND friend_id = ?", {user, other}) > 0;
}

std::string FriendGraph::codeOf(long long user) {
    std::vector<StoreRow> rows = store_.query("SELECT code FROM friend_codes WHERE user_id = ?", {user});
    if (!rows.empty()) return rows[0].text(0);
    for (int attempt = 0; attempt < kCodeAttempts; ++attempt) {
        std::string code = randomCode();
        // RETURNING gives a row only if the insert took place; a conflict gives none and no error.
        // The select below then tells the two conflicts apart: if the player has a code by now it
        // is returned, otherwise the drawn code was taken and another is drawn.
        if (!store_.query("INSERT INTO friend_codes (code, user_id) VALUES (?, ?) ON CONFLICT DO NOTHING RETURNING code",
                          {code, user})
                 .empty())
            return code;
        // Taken by another player, or this one's code was made meanwhile.
        rows = store_.query("SELECT code FROM friend_codes WHERE user_id = ?", {user});
        if (!rows.empty()) return rows[0].text(0);
    }
    throw StoreError("no free friend code");
}

// "abcd-efgh" becomes "ABCDEFGH". A character outside the alphabet, such as 0 or O, rejects the
// whole code instead of being replaced by a similar one.
std::string FriendGraph::normalisedCode(const std::string& typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // strchr also finds the terminating zero of the alphabet, so a zero character needs its
        // own test.
        if (!std::strchr(kCodeAlphabet, upper) || upper == '\0') return {};
        code += upper;
    }
    return code.size() == kCodeLength ? code : std::string();
}

long long FriendGraph::friendCount(long long user) {
    return store_.queryInteger("SELECT COUNT(*) FROM friendships WHERE user_id = ?", {user});
}

// Both limits are checked before the first write, so a refusal changes nothing and a waiting
// request stays waiting. An existing pair keeps its earlier since, and requests in both directions
// are dropped, refused ones included.
FriendGraph::Outcome FriendGraph::befriend(long long user, long long other, long long now) {
    if (friendCount(user) >= kMaxFriends) return Refused{ServiceStatus::kFriendLimit, "your friend list is full"};
    if (friendCount(other) >= kMaxFriends) return Refused{ServiceStatus::kFriendLimit, "their friend list is full"};
    for (auto [a, b] : {std::pair{user, other}, std::pair{other, user}})
        store_.execute("INSERT INTO friendships (user_id, friend_id, since) VALUES (?, ?, ?) ON CONFLICT DO NOTHING",
                       {a, b, now});
    store_.execute("DELETE FROM friend_requests WHERE (sender_id = ? AND receiver_id = ?) OR (sender_id = ? AND receiver_id = ?)",
                   {user, other, other, user});
    return {};
}

// The order of the checks matters: existing friends and a crossing request are settled before the
// refusal period and the request limits, which therefore don't hinder accepting. Success with made
// false means the request is waiting.
FriendGraph::Outcome FriendGraph::request(long long user, const std::string& typed, long long now, bool& made) {
    made = false;
    std::string code = normalisedCode(typed);
    if (code.empty()) return Refused{ServiceStatus::kNoSuchFriend, "that is not a friend code"};
    // Codes of accounts that are not of kPlayerKind count as unknown.
    std::vector<StoreRow> owner = store_.query(
        "SELECT c.user_id FROM friend_codes c JOIN accounts a ON a.user_id = c.user_id WHERE c.code = ? AND a.kind = ?",
        {code, kPlayerKind});
    if (owner.empty()) return Refused{ServiceStatus::kNoSuchFriend, "no player has that friend code"};
    long long other = owner[0].integer(0);
    if (other == user) return Refused{ServiceStatus::kBadRequest, "that is your own friend code"};
    if (store_.queryInteger("SELECT COUNT(*) FROM friendships WHERE user_id = ? AND friend_id = ?", {user, other}) > 0) {
        made = true;
        return {};
    }
    // Both asked: the other's request is accepted.
    if (store_.queryInteger("SELECT COUNT(*) FROM friend_requests WHERE sender_id = ? AND receiver_id = ? AND refused_at = 0",
                            {other, user}) > 0) {
        // Can still fail on a full list; made then stays false.
        Outcome refused = befriend(user, other, now);
        made = !refused;
        return refused;
    }
    std::vector<StoreRow> earlier = store_.query(
        "SELECT refused_at FROM friend_requests WHERE sender_id = ? AND receiver_id = ?", {user, other});
    if (!earlier.empty() && earlier[0].integer(0) == 0) return {};  // already waiting
    // With a refusal at 1,000,000, a new request is refused up to 1,604,799 and allowed from
    // 1,604,800 on.
    if (!earlier.empty() && now - earlier[0].integer(0) < kRefusalSeconds)
        return Refused{ServiceStatus::kTooEarly, "this player refused your request recently"};
    // Only the sender's list is checked now; the receiver's is checked when befriend runs.
    if (friendCount(user) >= kMaxFriends) return Refused{ServiceStatus::kFriendLimit, "your friend list is full"};
    if (store_.queryInteger("SELECT COUNT(*) FROM friend_requests WHERE sender_id = ? AND refused_at = 0", {user}) >=
        kMaxPendingSent)
        return Refused{ServiceStatus::kTooManyRequests, "too many of your friend requests are waiting"};
    if (store_.queryInteger("SELECT COUNT(*) FROM friend_requests WHERE receiver_id = ? AND refused_at = 0", {other}) >=
        kMaxPendingReceived)
        return Refused{ServiceStatus::kTooManyRequests, "this player has too many friend requests waiting"};
    // A refused request still has its row, so sending again revives that row with a new time.
    store_.execute("INSERT INTO friend_requests (sender_id, receiver_id, sent_at, refused_at) VALUES (?, ?, ?, 0)"
                   " ON CONFLICT (sender_id, receiver_id) DO UPDATE SET sent_at = excluded.sent_at, refused_at = 0",
                   {user, other, now});
    return {};
}

FriendGraph::Outcome FriendGraph::answer(long long user, long long sender, bool accept, long long now) {
    // Only a request sent to this player can be answered by them.
    if (store_.queryInteger("SELECT COUNT(*) FROM friend_requests WHERE sender_id = ? AND receiver_id = ? AND refused_at = 0",
                            {sender, user}) == 0)
        return Refused{ServiceStatus::kBadRequest, "no such friend request"};
    if (accept) return befriend(user, sender, now);
    // The row is kept, not deleted, because request measures the waiting period from refused_at.
    store_.execute("UPDATE friend_requests SET refused_at = ? WHERE sender_id = ? AND receiver_id = ?", {now, sender, user});
    return {};
}

void FriendGraph::remove(long long user, long long other) {
    store_.execute("DELETE FROM friendships WHERE (user_id = ? AND friend_id = ?) OR (user_id = ? AND friend_id = ?)",
                   {user, other, other, user});
    store_.execute("DELETE FROM messages WHERE (receiver_id = ? AND sender_id = ?) OR (receiver_id = ? AND sender_id = ?)",
                   {user, other, other, user});
}

// Newest first, with the sender's id settling equal times so that the order is stable.
void FriendGraph::writeWaiting(JsonOut& out, long long user) {
    out.beginArray("friend_requests");
    for (const StoreRow& row : store_.query(
             "SELECT r.sender_id, a.nickname, r.sent_at FROM friend_requests r JOIN accounts a ON a.user_id = r.sender_id"
             " WHERE r.receiver_id = ? AND r.refused_at = 0 ORDER BY r.sent_at DESC, r.sender_id LIMIT ?",
             {user, kMaxPendingReceived})) {
        out.beginObject().member("sender_id", row.integer(0)).member("sender_nickname", row.text(1));
        out.member("sent_at", row.integer(2)).endObject();
    }
    out.endArray();
}

void FriendGraph::forget(long long user) {
    // Both halves of each pair, through the key's order (user_id first).
    store_.execute("DELETE FROM friendships WHERE friend_id = ? AND user_id IN (SELECT friend_id FROM friendships WHERE user_id = ?)",
                   {user, user});
    // Must follow the delete above, which finds the friends through these very rows; the other way
    // round, their halves would remain.
    store_.execute("DELETE FROM friendships WHERE user_id = ?", {user});
    store_.execute("DELETE FROM friend_requests WHERE sender_id = ? OR receiver_id = ?", {user, user});
    store_.execute("DELETE FROM friend_codes WHERE user_id = ?", {user});
    Log::info("game service: account %lld's friendships ended", user);
}
