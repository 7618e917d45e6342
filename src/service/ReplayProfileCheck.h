#pragma once

#include <string>

#include "play/GameReplay.h"

class Dictionary;
class ServiceStore;

// A replay carries the profile its game was played with (the king, its outfit and weapon, the
// item levels, the experience that sets the level bonus), and the check plays the game with it:
// a forged, stronger profile would reach a forged score. Before a replay waits for its check, that
// profile is held against what the service keeps for the account: no goods it does not own, the
// king, outfit and weapon it wears, and its experience when the game began.
class ReplayProfileCheck {
public:
    // Empty when the profile may be the account's; else why not. A replay without a profile (a
    // guest's game, played with the starting king) has nothing to claim.
    static std::string refusal(ServiceStore& store, long long user, std::uint32_t seed,
                               const GameReplay& replay, const Dictionary& config);
};
