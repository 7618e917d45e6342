#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/ServiceSettings.h"

class EconomyLedger;
class ServiceStore;

// The games the service started, one row each (table game_tickets): UseHeart issues a ticket
// holding the seed the game's board starts from; the game's one result is posted against it; its
// replay follows, and only once the replay has been played again to that result does the score
// count (best, week, and so the leaderboards). A score the service has not replayed is kept as
// unverified and counts nowhere; a replay that does not reach it refuses it for good, and the
// game's honey is cut to what the replayed score earns.
class GameTickets {
public:
    enum class State : long long { Open = 0, Posted = 1, Checking = 2, Verified = 3, Refused = 4, Abandoned = 5 };

    // The least time from UseHeart to a result: a game lasts its 60 seconds at least; the slack
    // covers whole-second clocks on both sides.
    static constexpr long long kMinGameSeconds = 58;
    // A replay may hold this much more game time than passed since its ticket (the same clocks).
    static constexpr double kReplaySlackSeconds = 3;

    struct Result {
        long long score = 0, exp = 0;
        long long expBefore = 0;  // the account's experience before the game (its level's bonus)
    };
    // What playing a replay again showed.
    struct Replayed {
        bool reached = false;    // the replay played to its end and to the result it records
        long long score = 0;     // the score it reaches (the board's points and a level's bonus)
        std::string reason;      // why it did not count (logged and kept)
        bool unchecked = false;  // the checker could not run: the replay waits for another try
    };
    // A replay waiting for its check.
    struct Pending {
        long long ticket = 0;
        std::string replay;  // the ZRPL file as it arrived
    };

    GameTickets(ServiceStore& store, EconomyLedger& ledger, const ServiceSettings& settings)
        : store_(store), ledger_(ledger), maxHoneyMultiple_(settings.maxHoneyMultiple), seeds_(settings.gameSeeds) {}

    // A new game: the seed its board starts from. An open ticket of the account is given up.
    std::uint32_t issue(long long user, long long now);

    enum class Posting { Posted, NoTicket };
    // The account's result against its open ticket (it counts once its replay is checked).
    Posting post(long long user, const Result& result, long long now);

    // Takes a replay of the account's game with that seed, before or after its result; the ticket,
    // or none (with the reason) when no unchecked game of the account has that seed. The same
    // replay sent again is taken again (its ticket is checked once); another one is refused.
    struct Taken {
        std::optional<long long> ticket;
        std::string refusal;
    };
    // refusal: why the replay cannot be the account's game, found before (its profile); the game
    // is then settled as refused.
    Taken takeReplay(long long user, std::uint32_t seed, double gameSeconds, const std::string& replay, long long now,
                     const std::string& refusal = {});

    // The replays waiting for their check, oldest first, each claimed for kClaimSeconds: another
    // instance on the same store does not check it too unless this one gave up on it.
    static constexpr long long kClaimSeconds = 60;
    std::vector<Pending> pending(std::size_t limit, long long now);
    // Ends a check: a replay that reached the posted result, posted no sooner than its game could
    // end, makes the score count; anything else refuses it. False when the ticket is no longer
    // waiting (checked already).
    bool settle(long long ticket, const Replayed& replayed, long long now);

    // Whether the score a replay reached is the posted result: the same, or the same board's
    // points with the bonus of the level the account had before the game.
    static bool sameGame(long long reached, long long claimed, long long expBefore);
    // The board's points that make `score` with the level's bonus; none when no points do.
    static std::optional<long long> boardOf(long long score, int level);

    void forget(long long user);

private:
    ServiceStore& store_;
    EconomyLedger& ledger_;
    int maxHoneyMultiple_;
    std::optional<std::uint32_t> seeds_;
};
