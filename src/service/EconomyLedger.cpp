/*
 * Records changes to a player's gold, dia, gift points and hearts as ledger rows that are either
 * waiting or settled. Grants go in waiting, pending() adds them up, and the settle methods mark
 * them once they are taken; changes already applied go in settled. No running total is kept, so
 * the rows are the only source. An open game is also a waiting row, told apart by its cause, and
 * the sums and settling of grants pass over it.
 */
#include "service/EconomyLedger.h"

#include "service/FriendGraph.h"
#include "service/ServiceStore.h"

namespace {

// settled: 0 waiting for an upload, 1 taken or applied at once. A game row waits for its result.
constexpr long long kWaiting = 0;
constexpr long long kSettled = 1;
// Reserved for open games: a grant with this cause would be left out of pending() and ended by
// closeGame().
constexpr const char* kGameCause = "game";

} // namespace

void EconomyLedger::grant(long long user, const std::string& cause, const EconomyGrants& grant, long long now) {
    store_.execute("INSERT INTO economy_ledger (user_id, cause, gold, dia, gift, heart, settled, at)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                   {user, cause, grant.gold, grant.dia, grant.gift, grant.hearts, kWaiting, now});
}

// Settled from the start, so the change stays on record without being handed out again by
// pending().
void EconomyLedger::record(long long user, const std::string& cause, const EconomyGrants& change, long long now) {
    store_.execute("INSERT INTO economy_ledger (user_id, cause, gold, dia, gift, heart, settled, at)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                   {user, cause, change.gold, change.dia, change.gift, change.hearts, kSettled, now});
}

EconomyGrants EconomyLedger::pending(long long user) {
    // SUM over no rows is NULL, and COALESCE turns that into 0 for a player with nothing waiting.
    std::vector<StoreRow> rows = store_.query(
        "SELECT COALESCE(SUM(gold), 0), COALESCE(SUM(dia), 0), COALESCE(SUM(gift), 0), COALESCE(SUM(heart), 0)"
        " FROM economy_ledger WHERE user_id = ? AND settled = ? AND cause <> ?",
        {user, kWaiting, std::string(kGameCause)});
    if (rows.empty()) return {};
    return {rows[0].integer(0), rows[0].integer(1), rows[0].integer(2), rows[0].integer(3)};
}

// A row that holds hearts is passed over whole, so money in the same row would go on waiting. The
// rewards built in this file carry one or the other, never both.
void EconomyLedger::settleMoney(long long user) {
    store_.execute("UPDATE economy_ledger SET settled = ? WHERE user_id = ? AND settled = ? AND heart = 0 AND cause <> ?",
                   {kSettled, user, kWaiting, std::string(kGameCause)});
}

// Uses up waiting hearts from the oldest row on. With rows of 5 and 3 and 6 hearts taken, the
// first is settled and the second goes on waiting with 2. Hearts beyond what was waiting are
// ignored.
void EconomyLedger::settleHearts(long long user, long long hearts) {
    if (hearts <= 0) return;
    for (const StoreRow& row : store_.query("SELECT entry_id, heart FROM economy_ledger WHERE user_id = ? AND settled = ?"
                                            " AND heart > 0 ORDER BY entry_id",
                                            {user, kWaiting})) {
        long long entry = row.integer(0), granted = row.integer(1);
        if (granted <= hearts) {
            store_.execute("UPDATE economy_ledger SET settled = ? WHERE entry_id = ?", {kSettled, entry});
        } else {
            // The row stays waiting with its remainder, which is above 0 because granted exceeds
            // hearts here.
            store_.execute("UPDATE economy_ledger SET heart = heart - ? WHERE entry_id = ?", {hearts, entry});
            return;
        }
        hearts -= granted;
        if (hearts == 0) return;
    }
}

// Settles heart rows too, but leaves an open game open, since only closeGame() ends one.
void EconomyLedger::settleAll(long long user) {
    store_.execute("UPDATE economy_ledger SET settled = ? WHERE user_id = ? AND settled = ? AND cause <> ?",
                   {kSettled, user, kWaiting, std::string(kGameCause)});
}

void EconomyLedger::openGame(long long user, long long now) {
    // One game open at a time: a start without a result gives up the earlier game.
    closeGame(user);
    store_.execute("INSERT INTO economy_ledger (user_id, cause, gold, dia, gift, heart, settled, at)"
                   " VALUES (?, ?, 0, 0, 0, 0, ?, ?)",
                   {user, std::string(kGameCause), kWaiting, now});
}

bool EconomyLedger::closeGame(long long user) {
    // RETURNING gives a row for each one changed, so a single statement both closes the game and
    // tells whether one was open. A second call for the same game returns false.
    return !store_.query("UPDATE economy_ledger SET settled = ? WHERE user_id = ? AND settled = ? AND cause = ?"
                         " RETURNING entry_id",
                         {kSettled, user, kWaiting, std::string(kGameCause)})
                .empty();
}

void EconomyLedger::grantEventGift(long long user, const std::string& type, long long value, long long now) {
    // A value of zero or less writes no row, and neither does a type unknown to the chain below.
    if (value <= 0) return;
    EconomyGrants gift;
    if (type == "honey") gift.gold = value;
    else if (type == "diamond") gift.dia = value;
    else if (type == "giftPoint") gift.gift = value;
    else if (type == "strawberry") gift.hearts = value;
    else return;
    grant(user, "event gift", gift, now);
}

void EconomyLedger::grantRankingReward(long long user, FriendGraph& friends, long long now) {
    // Ties share the better place: the game's sort may put the player first among equals.
    FriendGraph::Circle circle = friends.circleOf(user);
    std::vector<StoreValue> parameters = circle.parameters;
    // The player's id goes last because its placeholder follows those inside circle.sql.
    parameters.push_back(user);
    // Counts the accounts with a strictly higher score, so 0 is first place. With scores of 900,
    // 900 and 700 the places are 0, 0 and 2: both leaders get 6000 gold and the third gets 5
    // hearts. Accounts of kind 2 take no place from anyone.
    long long place = store_.queryInteger(
        "SELECT COUNT(*) FROM accounts WHERE user_id IN (" + circle.sql + ") AND kind <> 2 AND last_season_score >"
        " (SELECT last_season_score FROM accounts WHERE user_id = ?)",
        parameters);
    static constexpr EconomyGrants kRewards[] = {{.gold = 6000}, {.gold = 4000}, {.hearts = 5}};
    // The range check also guards the array index; from the fourth place on there is no reward.
    if (place >= 0 && place < 3) grant(user, "ranking reward", kRewards[place], now);
}

void EconomyLedger::grantInvitationMilestones(long long user, long long before, long long after, long long now) {
    struct Milestone {
        long long count;
        EconomyGrants reward;
    };
    // As the invitation board pays them.
    static constexpr Milestone kMilestones[] = {{10, {.gold = 15000}}, {20, {.dia = 10}}, {30, {.dia = 20}}};
    // Pays each milestone passed between the two counts: from 8 to 21 gives 15000 gold and 10 dia,
    // while from 10 to 12 gives nothing. The caller must pass the true earlier count, or a
    // milestone is paid twice or missed.
    for (const Milestone& milestone : kMilestones)
        if (before < milestone.count && after >= milestone.count) grant(user, "invitations", milestone.reward, now);
}

// Removes settled history and an open game along with the waiting grants.
void EconomyLedger::forget(long long user) { store_.execute("DELETE FROM economy_ledger WHERE user_id = ?", {user}); }
