#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/action/ActionManager.h"
#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/director/Scheduler.h"
#include "engine/input/KeypadDispatcher.h"
#include "engine/input/TextInputDispatcher.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/render/DrawList.h"

class Scene;

// Runs the engine frame by frame on the main thread. One frame (mainLoop): the work queued for
// the main thread, then the scheduler, then the actions (both skipped while paused), then any
// scene change asked for since the last frame, then drawing the running scene into the frame's
// draw list. Actions started by the frame's timers or actions take their first step in the next
// frame; actions started between frames (touches, queued work) step in the next frame with its dt. The scene stack is only pushed and popped: the stack changes at once, the running
// scene changes (onExit of the old one, onEnter of the new one) within the next frame.
class Director {
public:
    static Director& getInstance();
    // False before the first getInstance and after the director is gone at exit.
    static bool exists();
    ~Director();

    // ---- window, in points (y up); pixels are points one to one
    void setWinSize(Size size) { winSize_ = size; }
    Size getWinSize() const { return winSize_; }
    Size getWinSizeInPixels() const { return winSize_; }
    Size getVisibleSize() const { return winSize_; }
    Vec2 getVisibleOrigin() const { return {}; }
    // Pixels per point: always 1 here (textures and the window are in points).
    float getContentScaleFactor() const { return 1; }
    // Seconds per frame the backend aims for (1/60 by default).
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }

    // ---- scene stack
    // The first scene (also when scenes already run: it is pushed).
    void runWithScene(RefPtr<Scene> scene);
    void pushScene(RefPtr<Scene> scene);
    // Popping the last scene ends the program (isEndRequested).
    void popScene();
    void popToRootScene();
    // The scene that is on screen (changes within the frame after a push or pop).
    Scene* getRunningScene() const { return running_.get(); }
    std::size_t sceneCount() const { return stack_.size(); }

    // ---- global pause: timers and actions stand still; touches, queued work and drawing go on
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }

    // Runs the work on the main thread at the start of the next frame. Safe from any thread.
    void runOnMainThread(std::function<void()> work);

    // ---- frames
    void mainLoop(float dt);
    // The draw list of the last frame.
    const DrawList& getDrawList() const { return drawList_; }
    // A program that only runs the scene's logic (a replay checker) skips drawing: the frame's
    // draw list stays empty.
    void setDrawing(bool drawing) { drawing_ = drawing; }
    std::uint64_t getTotalFrames() const { return frames_; }
    float getDeltaTime() const { return dt_; }

    // Asks the backend to stop after this frame.
    void end() { endRequested_ = true; }
    bool isEndRequested() const { return endRequested_; }

    Scheduler& getScheduler() { return scheduler_; }
    ActionManager& getActionManager() { return actionManager_; }
    TouchDispatcher& getTouchDispatcher() { return touchDispatcher_; }
    KeypadDispatcher& getKeypadDispatcher() { return keypadDispatcher_; }
    // The keyboard's text, to the edit box being edited.
    TextInputDispatcher& getTextInputDispatcher() { return textInputDispatcher_; }

    // Leaves every scene (onExit and cleanup), and drops every timer, action, handler and queued
    // work; pause and end requests are cleared. For shutdown and between tests.
    void reset();

private:
    Director() = default;
    void runQueuedWork();
    void applySceneChange();

    Size winSize_{640, 960};
    double interval_ = 1.0 / 60;
    std::vector<RefPtr<Scene>> stack_;
    RefPtr<Scene> running_;
    bool paused_ = false;
    bool endRequested_ = false;
    bool drawing_ = true;
    std::uint64_t frames_ = 0;
    float dt_ = 0;

    std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;

    Scheduler scheduler_;
    ActionManager actionManager_;
    TouchDispatcher touchDispatcher_;
    KeypadDispatcher keypadDispatcher_;
    TextInputDispatcher textInputDispatcher_;
    DrawList drawList_;
};
