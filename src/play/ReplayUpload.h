#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "play/GameReplay.h"

// Sends a game's replay to the game service (its replay route beside the maker's servers) while
// the game's result goes through the bridge: the service plays the replay again before the score
// counts on any leaderboard. Guest games and the tutorial post no result, so their replays stay
// here. A replay the service did not take (it was away) is kept to be sent again.
class ReplayUpload {
public:
    static constexpr const char* kPath = "replay/ver1.0/upload.php";
    static constexpr double kTimeoutSeconds = 30;
    // A replay that did not reach the service goes again after this much game time, a few times.
    static constexpr float kRetrySeconds = 3;
    static constexpr int kMaxTries = 20;

    ReplayUpload();

    // Whether the game the replay records posted a result the service checks.
    static bool posted(const GameReplay& replay);
    // Sends it when it did; it is kept until the service takes it.
    void send(const GameReplay& replay);
    // Sends the kept replay again when the service has not taken it and none is on its way.
    void sendAgain();
    // Each frame: a replay that did not reach the service goes again now and then. True when it
    // was sent in this frame.
    bool afterFrame(float dt);
    // The route's address on the service the game talks to.
    static std::string url();

private:
    struct Kept {
        std::string bytes;  // empty: nothing waits
        int score = 0;
        bool onItsWay = false;
        bool failed = false;  // its last sending got no answer
        int tries = 0;
        float sinceFailure = 0;
    };
    void post();

    std::shared_ptr<Kept> kept_;  // shared with the answer, which may come after this object is gone
};
