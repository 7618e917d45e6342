#pragma once

#include <cstdint>
#include <optional>

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "play/GameReplay.h"

// The program's root scene until the splash screen exists: it loads the content and goes
// straight into a guest game (a mini play); when that game's scene pops back here it quits
// (quitAfterGame) or offers another game with the guest button.
class MiniPlayLauncher : public Layer {
public:
    struct Options {
        std::optional<std::uint32_t> seed;  // each game's random draws start here
        bool quitAfterGame = false;
        bool tutorial = false;  // the tutorial's game instead of a guest game
        // A replay's choices and seed instead of a guest game (owned by the caller).
        const GameReplay* replay = nullptr;
    };

    static RefPtr<MiniPlayLauncher> create(Options options);
    // The scene holding the launcher.
    RefPtr<Scene> scene();

    // Loads the content and the common pictures, and pushes a guest game.
    void miniPlay();
    void miniPlayAction(Ref* sender);
    int gamesStarted() const { return gamesStarted_; }

    void onEnter() override;

private:
    void makeScreen();

    Options options_;
    int gamesStarted_ = 0;
};
