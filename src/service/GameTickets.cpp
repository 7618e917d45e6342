#include "service/GameTickets.h"

#include <algorithm>
#include <climits>
#include <random>

#include "bridge/GameUserInfo.h"
#include "engine/platform/Log.h"
#include "play/GameResult.h"
#include "service/EconomyLedger.h"
#include "service/ProfileTransition.h"
#include "service/ServiceStore.h"
#include "service/WeeklyReset.h"

namespace {

using State = GameTickets::State;

long long value(State state) { return static_cast<long long>(state); }

// The store keeps texts: the replay's bytes as hexadecimal digits.
std::string hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> unhex(const std::string& text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string out(text.size() / 2, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out[i] = static_cast<char>(high << 4 | low);
    }
    return out;
}

} // namespace

std::uint32_t GameTickets::issue(long long user, long long now) {
    // Drawn by the service, so no board can be chosen or studied before the game that plays it;
    // under a fixed base (a repeatable run of the desktop game) they follow from the account's count.
    static thread_local std::mt19937 random{std::random_device{}()};
    std::uint32_t seed = static_cast<std::uint32_t>(random());
    if (seeds_) {
        const long long issued = store_.queryInteger("SELECT COUNT(*) FROM game_tickets WHERE user_id = ?", {user});
        std::seed_seq mixed{*seeds_, static_cast<std::uint32_t>(user), static_cast<std::uint32_t>(issued)};
        mixed.generate(&seed, &seed + 1);
    }
    store_.execute("UPDATE game_tickets SET state = ? WHERE user_id = ? AND state = ?",
                   {value(State::Abandoned), user, value(State::Open)});
    store_.execute("INSERT INTO game_tickets (user_id, seed, state, issued_at) VALUES (?, ?, ?, ?)",
                   {user, static_cast<long long>(seed), value(State::Open), now});
    return seed;
}

GameTickets::Posting GameTickets::post(long long user, const Result& result, long long now) {
    std::vector<StoreRow> open = store_.query(
        "SELECT ticket_id, replay FROM game_tickets WHERE user_id = ? AND state = ? ORDER BY ticket_id DESC LIMIT 1",
        {user, value(State::Open)});
    if (open.empty()) return Posting::NoTicket;
    // The replay may have come first: then the check can begin.
    const State next = open[0].text(1).empty() ? State::Posted : State::Checking;
    store_.execute("UPDATE game_tickets SET state = ?, posted_at = ?, score = ?, exp = ?, exp_before = ? WHERE ticket_id = ?",
                   {value(next), now, result.score, result.exp, result.expBefore, open[0].integer(0)});
    return Posting::Posted;
}

GameTickets::Taken GameTickets::takeReplay(long long user, std::uint32_t seed, double gameSeconds,
                                           const std::string& replay, long long now, const std::string& refusal) {
    std::vector<StoreRow> rows = store_.query(
        "SELECT ticket_id, state, issued_at, replay FROM game_tickets WHERE user_id = ? AND seed = ? AND state IN (?, ?, ?)"
        " ORDER BY ticket_id DESC LIMIT 1",
        {user, static_cast<long long>(seed), value(State::Open), value(State::Posted), value(State::Checking)});
    if (rows.empty()) return {std::nullopt, "no game of the account waiting for its replay started from this seed"};
    const long long ticket = rows[0].integer(0);
    const std::string bytes = hex(replay);
    const State state = static_cast<State>(rows[0].integer(1));
    if (!rows[0].text(3).empty()) {
        if (rows[0].text(3) == bytes) return {ticket, ""};
        return {std::nullopt, "another replay of this game was sent already"};
    }
    // Game time cannot pass faster than the service's time since the game began.
    std::string why = refusal;
    if (why.empty() && gameSeconds > static_cast<double>(now - rows[0].integer(2)) + kReplaySlackSeconds)
        why = "the replay holds more game time than passed since the game began";
    if (!why.empty()) {
        settle(ticket, {false, 0, why}, now);
        return {std::nullopt, why};
    }
    // Before its result the replay waits with its ticket; the result then starts the check.
    store_.execute("UPDATE game_tickets SET state = ?, replay = ? WHERE ticket_id = ?",
                   {value(state == State::Open ? State::Open : State::Checking), bytes, ticket});
    return {ticket, ""};
}

std::vector<GameTickets::Pending> GameTickets::pending(std::size_t limit, long long now) {
    std::vector<Pending> out;
    for (const StoreRow& row : store_.query(
             "SELECT ticket_id, replay FROM game_tickets WHERE state = ? AND checked_at <= ? ORDER BY ticket_id LIMIT ?",
             {value(State::Checking), now - kClaimSeconds, static_cast<long long>(limit)})) {
        // Claimed by one statement: of two instances only one finds it still unclaimed.
        if (store_.query("UPDATE game_tickets SET checked_at = ? WHERE ticket_id = ? AND state = ? AND checked_at <= ?"
                         " RETURNING ticket_id",
                         {now, row.integer(0), value(State::Checking), now - kClaimSeconds})
                .empty())
            continue;
        std::optional<std::string> bytes = unhex(row.text(1));
        if (!bytes) {
            settle(row.integer(0), {false, 0, "its stored replay is damaged"}, now);
            continue;
        }
        out.push_back({row.integer(0), std::move(*bytes)});
    }
    return out;
}

std::optional<long long> GameTickets::boardOf(long long score, int level) {
    // The bonus grows with the points, so one board score at most gives this result.
    const double share = 1.096 + 0.0003 * std::max(0, level - 1);
    const long long guess = static_cast<long long>(static_cast<double>(score) / share);
    for (long long board = std::max(0LL, guess - 3); board <= std::min<long long>(guess + 3, INT_MAX); ++board)
        if (board + GameResult::levelBonusFor(static_cast<int>(board), level) == score) return board;
    return std::nullopt;
}

bool GameTickets::sameGame(long long reached, long long claimed, long long expBefore) {
    if (reached == claimed) return true;
    const int level = GameUserInfo::levelOfExp(expBefore).level;
    // A checker that knows no profile adds the first level's bonus: the same board's points must
    // give the result with the account's own level.
    std::optional<long long> board = boardOf(reached, 1);
    return board && *board + GameResult::levelBonusFor(static_cast<int>(*board), level) == claimed;
}

bool GameTickets::settle(long long ticket, const Replayed& replayed, long long now) {
    std::vector<StoreRow> rows = store_.query(
        "SELECT user_id, score, exp_before, posted_at, issued_at FROM game_tickets WHERE ticket_id = ? AND state IN (?, ?)",
        {ticket, value(State::Posted), value(State::Checking)});
    if (rows.empty()) return false;
    const long long user = rows[0].integer(0), claimed = rows[0].integer(1), postedAt = rows[0].integer(3);
    const long long reached = replayed.reached ? replayed.score : 0;
    std::string reason = replayed.reached ? "" : replayed.reason;
    if (postedAt - rows[0].integer(4) < kMinGameSeconds)
        reason = "the result came " + std::to_string(postedAt - rows[0].integer(4)) + " s after its game began; none ends so soon";
    else if (replayed.reached && !sameGame(reached, claimed, rows[0].integer(2)))
        reason = "the replay reaches " + std::to_string(reached) + ", the result says " + std::to_string(claimed) +
                 " at the account's level";
    const bool verified = replayed.reached && reason.empty();
    store_.execute("UPDATE game_tickets SET state = ?, replay = '', reason = ?, checked_at = ? WHERE ticket_id = ?",
                   {value(verified ? State::Verified : State::Refused), reason, now, ticket});
    if (!verified) {
        Log::warning("game service: account %lld's score %lld is not counted: %s", user, claimed, reason.c_str());
        // The result's honey was granted on its word; what the replay does not earn is taken back.
        const long long over = ProfileTransition::maxGameHoney(claimed, maxHoneyMultiple_) -
                               ProfileTransition::maxGameHoney(reached, maxHoneyMultiple_);
        if (over > 0) ledger_.grant(user, "unverified game", {.gold = -over}, now);
        return true;
    }
    // The week the game was played in: this one, or the one before when its check came after the
    // reset; an older game counts for the best score only.
    const long long seasonStart = store_.queryInteger("SELECT value FROM meta WHERE key = 'season_start'", {});
    const char* week = postedAt >= seasonStart ? "season_score" : postedAt >= seasonStart - WeeklyReset::kWeek ? "last_season_score" : nullptr;
    store_.execute("UPDATE accounts SET best_score = CASE WHEN best_score > ? THEN best_score ELSE ? END WHERE user_id = ?",
                   {claimed, claimed, user});
    if (week)
        store_.execute(std::string("UPDATE accounts SET ") + week + " = CASE WHEN " + week + " > ? THEN " + week +
                           " ELSE ? END WHERE user_id = ?",
                       {claimed, claimed, user});
    Log::info("game service: account %lld's score %lld is replayed and counts", user, claimed);
    return true;
}

void GameTickets::forget(long long user) { store_.execute("DELETE FROM game_tickets WHERE user_id = ?", {user}); }
