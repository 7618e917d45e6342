#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/director/Application.h"
#include "main/CommandLine.h"
#include "main/AutoPlayer.h"
#include "main/GameServiceConnection.h"
#include "main/MiniPlayLauncher.h"
#include "main/ResultLines.h"
#include "play/GameReplay.h"
#include "play/ReplayRecorder.h"
#include "play/ReplayUpload.h"

class HostTransport;

// The zumblo program after its command line is read: sets up files, sound and the backend,
// starts the first scene and runs the frame loop until the window closes or --quit-after is due.
class Program {
public:
    static constexpr int kExitOk = 0;
    static constexpr int kExitFailure = 1;
    static constexpr int kExitNoDisplay = 2;

    explicit Program(ProgramOptions options) : options_(std::move(options)) {}
    int run();

    // Where the program's resources are looked for: beside the executable (build/res, and the
    // asset server's tree in build/assets).
    static std::vector<std::string> resourceDirectories(const std::string& executableDirectory);

private:
    enum class Poll { Run, Wait, Quit };

    // The application object the program launches: the game (GameApplication), or with --demo
    // the engine demo.
    Application& createApplication();
    // The host the game's service requests go to: the game service in this process, or the
    // zumblo-server of --server.
    // Opens the game service on a thread of its own; createHostTransport takes it.
    void startService();
    std::shared_ptr<HostTransport> createHostTransport();
    // The host's own start after launch (the push device token).
    void startHost();
    // The frame loop: poll says whether to run a frame, skip one (waiting) or stop.
    void runFrames(const std::function<Poll()>& poll, const std::function<void(float)>& frame);
    // The window's points: the largest frame of the art's shape inside the window asked for.
    Size framePoints() const;
    // Plays replay_ back in place of the frame loop; false when its game did not end as the
    // file says (or never started).
    bool playReplay(const std::function<Poll()>& poll, const std::function<void(float)>& frame);
    // Records every game's touches and frames and keeps each replay when its result line is out.
    void startRecording();
    // --check-replay: the board-only check of a replay and its verdict line.
    int runCheck();
    int runHeadless();
    int runWindowed();
    void setUpFiles();

    ProgramOptions options_;
    std::unique_ptr<Application> demo_;
    std::unique_ptr<GameServiceConnection> service_;
    std::future<std::unique_ptr<GameServiceConnection>> startingService_;
    RefPtr<MiniPlayLauncher> launcher_;    // the root scene under --mini-play and --tutorial
    std::unique_ptr<AutoPlayer> autoPlayer_;  // --autoplay
    ResultLines resultLines_;
    ReplayRecorder recorder_;
    ReplayUpload replayUpload_;
    std::optional<GameReplay> replay_;  // --replay
    bool replayMatched_ = true;
};
