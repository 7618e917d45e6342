#pragma once

#include <optional>
#include <string>

#include "play/GameReplay.h"

// The replays kept in the writable directory's replays/: the last few games (game-N.zrpl, N
// counting up) and the best-scoring one (best.zrpl), which stays when the others rotate out.
class ReplayShelf {
public:
    static constexpr int kKeptGames = 5;

    explicit ReplayShelf(std::string directory);
    // The player's shelf: replays/ in the writable directory.
    static ReplayShelf player();
    // Files the replay and drops the oldest beyond kKeptGames; the path written, or empty.
    std::string keep(const GameReplay& replay);
    std::string bestPath() const { return directory_ + "best.zrpl"; }

private:
    std::optional<long> highestNumber() const;

    std::string directory_;  // ends in '/'
};
