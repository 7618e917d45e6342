/*
 * Steps the engine one frame at a time and keeps the scene stack. Pushes and pops edit stack_
 * alone, while running_ is the scene on screen; applySceneChange brings the two together once per
 * frame, after timers and actions have run. A timer that pops its own running scene therefore
 * returns before that scene is left. Other threads hand in work through queue_, which queueMutex_
 * guards; the rest of the state has no lock.
 */
#include "engine/director/Director.h"

#include "engine/platform/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Scene.h"

namespace {
// A plain bool has no destructor, so exists() still answers after the static director is destroyed
// at exit.
bool directorAlive = false;
}

Director& Director::getInstance() {
    static Director director;
    directorAlive = true;
    return director;
}

bool Director::exists() { return directorAlive; }

Director::~Director() {
    // Scenes go while the scheduler and dispatchers they unregister from are still here.
    running_ = nullptr;
    stack_.clear();
    directorAlive = false;
}

void Director::runWithScene(RefPtr<Scene> scene) {
    if (!scene) {
        Log::error("Director::runWithScene: no scene given");
        return;
    }
    if (!stack_.empty()) Log::warning("Director::runWithScene: a scene is already running; pushing");
    pushScene(std::move(scene));
}

void Director::pushScene(RefPtr<Scene> scene) {
    if (!scene) {
        Log::error("Director::pushScene: no scene given");
        return;
    }
    // Takes back the request left by popping the last scene, so a pop followed by a push does not
    // end the program.
    endRequested_ = false;
    stack_.push_back(std::move(scene));
}

void Director::popScene() {
    if (stack_.empty()) {
        Log::warning("Director::popScene: no scene to pop");
        return;
    }
    RefPtr<Scene> popped = stack_.back();
    stack_.pop_back();
    // A scene under another one is not running: it only needs its timers and actions dropped.
    if (popped != running_) popped->cleanup();
    if (stack_.empty()) endRequested_ = true;
}

void Director::popToRootScene() {
    while (stack_.size() > 1) popScene();
}

void Director::runOnMainThread(std::function<void()> work) {
    if (!work) return;
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(work));
}

void Director::runQueuedWork() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // Swapped out so the work runs without the lock: an item may call runOnMainThread itself,
        // and what it queues waits for the next frame.
        work.swap(queue_);
    }
    for (auto& w : work) w();
}

// With A running, a push of B makes A exit but keeps its timers and actions, since A is still
// stacked. Popping B then makes B exit and be cleaned up, and A enters again. A push and pop
// within one frame change nothing here.
void Director::applySceneChange() {
    Scene* top = stack_.empty() ? nullptr : stack_.back().get();
    if (running_.get() == top) return;
    RefPtr<Scene> old = running_;
    running_ = top;
    if (old) {
        bool stillStacked = false;
        for (auto& s : stack_) stillStacked = stillStacked || s == old;
        if (old->isRunning()) old->onExit();
        if (!stillStacked) old->cleanup();
    }
    if (running_ && !running_->isRunning()) {
        RefPtr<Scene> entering = running_;
        entering->onEnter();
        entering->onEnterTransitionDidFinish();
    }
}

void Director::mainLoop(float dt) {
    dt_ = dt;
    runQueuedWork();
    actionManager_.holdNewActions(true);
    if (!paused_) {
        scheduler_.update(dt);
        actionManager_.update(dt);
    }
    actionManager_.holdNewActions(false);
    applySceneChange();
    // What no node on the stage holds any more leaves memory before the frame is drawn.
    SpriteFrameCache::getInstance().evictSuspendedSheets();
    drawList_.clear();
    if (running_ && drawing_) {
        RefPtr<Scene> scene = running_;
        scene->visit(drawList_, AffineTransform::identity());
        drawList_.dropHidden(Rect({0, 0}, winSize_));
    }
    ++frames_;
}

void Director::reset() {
    RefPtr<Scene> old = running_;
    running_ = nullptr;
    if (old && old->isRunning()) old->onExit();
    std::vector<RefPtr<Scene>> stack;
    stack.swap(stack_);
    for (auto& s : stack) s->cleanup();
    // A scene popped since the last frame is held by running_ alone, so the loop over the stack
    // did not reach it.
    if (old) old->cleanup();
    stack.clear();
    old = nullptr;
    scheduler_.unscheduleAll();
    actionManager_.removeAllActions();
    touchDispatcher_.removeAllDelegates();
    keypadDispatcher_.removeAllDelegates();
    textInputDispatcher_.reset();
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue_.clear();
    }
    drawList_.clear();
    paused_ = false;
    endRequested_ = false;
    drawing_ = true;
    frames_ = 0;
    dt_ = 0;
}
