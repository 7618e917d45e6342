#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "main/AutoPlayer.h"
#include "main/MiniPlayLauncher.h"
#include "support/TempDirectory.h"

class Application;
class BackgroundWork;
class GameServiceConnection;
class HostOperations;

// Guest games played by the bot in this process, set up as `zumblo --mini-play --autoplay
// --fast` sets them up (the game service in this process, the build's resources, virtual time),
// on whichever backend launches application(). When a game has popped back to the launcher the
// next one starts, so a benchmark can run as many frames as it likes. From the splash instead, it
// is a new player's journey as `zumblo --autoplay --fast` plays it (login, tutorial, home, games).
class AutoplayGame {
public:
    static constexpr float kFrameSeconds = 1.0f / 60;
    enum class Start { GuestGame, Splash };

    explicit AutoplayGame(std::uint32_t seed, Start start = Start::GuestGame);
    ~AutoplayGame();
    AutoplayGame(const AutoplayGame&) = delete;
    AutoplayGame& operator=(const AutoplayGame&) = delete;

    // The game application, ready to be launched by a backend (after the window size is set).
    Application& application();
    // Before each frame of kFrameSeconds: the clock moves on, the bot moves its finger, and a
    // game that has ended is followed by a new one.
    void beforeFrame();
    int gamesFinished() const { return gamesFinished_; }
    // The bot stops pressing (and playing) while the benchmark takes the screens itself.
    void setBotPlaying(bool playing) { botPlaying_ = playing; }
    // A person's tap at a window point: down now, up a few frames later (beforeFrame lifts it).
    void tap(Vec2 point);

private:
    TempDirectory dir_;
    std::string savedWritablePath_;
    std::vector<std::string> savedSearchPaths_;
    std::unique_ptr<GameServiceConnection> service_;
    AutoPlayer bot_;
    std::uint32_t seed_;
    Start start_;
    RefPtr<MiniPlayLauncher> launcher_;
    int gamesFinished_ = 0;
    bool botPlaying_ = true;
    std::shared_ptr<HostOperations> savedHost_;
    std::unique_ptr<BackgroundWork> background_;
    std::optional<Vec2> pressed_;
    int pressedFrames_ = 0;
};
