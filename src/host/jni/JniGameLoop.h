#pragma once

#include <jni.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/null/NullBackend.h"
#include "main/AutoPlayer.h"
#include "main/BackgroundWork.h"
#include "play/ReplayRecorder.h"
#include "play/ReplayUpload.h"

class JniHostOperations;

// The game as the Android host's activity runs it. The host calls frame() on its game thread
// (the renderer's thread) once per display frame; every other call may come from any thread
// (the activity's UI thread, the messenger's callbacks) and only posts its work, which runs on
// the game thread at the start of the next frame, in the order it was posted. The game draws
// through the null backend here: the draw list of each frame is what a renderer would draw.
class JniGameLoop {
public:
    struct Settings {
        std::string writableDirectory;
        std::vector<std::string> resourceDirectories;  // the unpacked application resources
        std::string assetServerRoot;                    // "http://host:port/"
        int pointsWide = 640;
        int pointsHigh = 960;
        // The engine's clock follows the frame times from the first frame's start on, and each
        // frame waits for the game's background work first (the desktop's --fast): a scripted
        // host then gets the same game on every run.
        bool virtualClock = false;
    };

    // The touch actions of the host's motion events.
    enum TouchAction { kDown = 0, kUp = 1, kMove = 2, kCancel = 3 };
    // A frame more than this after the previous one (the phone slept) counts as this long.
    static constexpr double kLongestFrameSeconds = 0.25;

    // The launch itself runs at the first frame.
    JniGameLoop(Settings settings, std::shared_ptr<JniHostOperations> host);
    // On the game thread: the scenes leave and the engine lets go of every game object.
    ~JniGameLoop();
    JniGameLoop(const JniGameLoop&) = delete;
    JniGameLoop& operator=(const JniGameLoop&) = delete;

    // ---- game thread
    // One frame at the host's frame time (nanoseconds on the host's monotonic clock, the same
    // clock as the touches' times). False once the game has ended (the host then finishes).
    bool frame(long long frameTimeNanos);

    // ---- any thread
    // Points are the game's window points from the top left, as the host's view measures them.
    void touch(int action, int id, float x, float y, long long eventTimeNanos);
    void backKey();
    void pause();
    void resume();
    void insertText(std::string text);
    void setComposingText(std::string text);
    void deleteBackward();
    void returnKey();
    void lowMemory();
    // A bot plays through the host: its touches go to the host's autoplayTouch and come back
    // through touch(). The seed makes the games and the bot's choices repeat (the desktop's --seed).
    void autoplay(std::uint32_t seed);

private:
    void post(std::function<void()> work);
    void runPosted();
    bool launch();
    // The engine's time of a host time, from the last frame's pair of both.
    double engineSeconds(long long hostNanos) const;

    Settings settings_;
    std::shared_ptr<JniHostOperations> host_;
    NullBackend backend_;
    BackgroundWork background_{nullptr};
    std::unique_ptr<AutoPlayer> bot_;
    // Each game's replay goes to the service beside its result: only a replayed score counts.
    ReplayRecorder recorder_;
    ReplayUpload replayUpload_;
    long frames_ = 0;
    bool launched_ = false;
    bool failed_ = false;
    std::optional<long long> lastFrameNanos_;
    double lastFrameEngineSeconds_ = 0;

    std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
};
