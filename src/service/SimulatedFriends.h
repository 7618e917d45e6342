#pragma once

#include "service/ServiceSettings.h"

class ServiceStore;

// The circle of friends every account of the service has besides the other players: players
// who play and send hearts from time to time, and messenger friends who do not play (to be
// invited; some on devices the game does not support). What they do is derived from the hour
// and their id, so the same hours always bring the same games and hearts. A request pays only for
// its own player: the friends' games are added up per friend, and their hearts are sent to a
// player when that player looks, at most one per friend for the hours since the last one.
class SimulatedFriends {
public:
    static constexpr long long kFirstPlayerId = 1000001;
    static constexpr long long kFirstTalkFriendId = 2000001;
    // Hours caught up at most in one step (a longer absence skips the rest).
    static constexpr long long kMaxHoursPerStep = 7 * 24;
    // A simulated player's games score about its seed's best, so no total grows without end.
    static constexpr long long kMinTypicalScore = 20000;

    SimulatedFriends(ServiceStore& store, const ServiceSettings& settings) : store_(store), settings_(settings) {}

    void seedIfMissing(long long now);
    // The friends' games of the hours since the last step, and their hearts to this player.
    void advance(long long userId, long long now);
    // The first heart a new player finds in the message box.
    void welcome(long long userId, long long now);

private:
    void playHours(long long first, long long last);
    void sendHeartsTo(long long userId, long long now);

    ServiceStore& store_;
    const ServiceSettings& settings_;
};
