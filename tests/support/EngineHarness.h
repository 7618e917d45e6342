#pragma once

#include <string>

#include "engine/director/Director.h"
#include "engine/input/TextInputDispatcher.h"
#include "engine/null/NullBackend.h"
#include "engine/platform/Clock.h"
#include "engine/render/DrawList.h"
#include "engine/scene/Scene.h"

// A headless engine for a test: a fixed window, frames stepped by the test (the wall clock
// advancing with them), touches injected at window points, the last frame's draw list. Leaves
// the director empty and the system clock back in place when it goes.
class EngineHarness {
public:
    static constexpr float kFrame = 1.0f / 60;

    explicit EngineHarness(Size window = {640, 960}, TimeValue clockStart = {1'700'000'000, 0})
        : backend_(window) {
        Director::getInstance().reset();
        Director::getInstance().setWinSize(window);
        Clock::setFixed(clockStart);
    }
    ~EngineHarness() {
        Director::getInstance().reset();
        Clock::useSystemClock();
    }
    EngineHarness(const EngineHarness&) = delete;
    EngineHarness& operator=(const EngineHarness&) = delete;

    Director& director() { return Director::getInstance(); }
    NullBackend& backend() { return backend_; }

    void step(float dt = kFrame) {
        Clock::advance(dt);
        backend_.step(dt);
    }
    void steps(int frames, float dt = kFrame) {
        for (int i = 0; i < frames; ++i) step(dt);
    }
    // Whole frames of dt for the given time (the last one shorter when it does not divide).
    void run(double seconds, float dt = kFrame) {
        while (seconds > 1e-6) {
            float d = seconds + 1e-6 >= dt ? dt : static_cast<float>(seconds);
            step(d);
            seconds -= d;
        }
    }
    // Runs the scene as the first one and lets it enter (a frame of no time).
    RefPtr<Scene> runScene(RefPtr<Scene> scene = Scene::create()) {
        director().runWithScene(scene);
        step(0);
        return scene;
    }

    const DrawList& drawList() const { return backend_.lastFrame(); }

    void touchBegan(Vec2 p, int id = 0) { backend_.touchBegan(p, id); }
    void touchMoved(Vec2 p, int id = 0) { backend_.touchMoved(p, id); }
    void touchEnded(Vec2 p, int id = 0) { backend_.touchEnded(p, id); }
    void touchCancelled(Vec2 p, int id = 0) { backend_.touchCancelled(p, id); }
    void tap(Vec2 p, int id = 0) {
        touchBegan(p, id);
        touchEnded(p, id);
    }
    void backKey() { backend_.backKey(); }

    // The keyboard, as a window's events reach the edit box being edited: committed text, the
    // input method's composition (empty ends it), backspace and return.
    TextInputDispatcher& keyboard() { return director().getTextInputDispatcher(); }
    void typeText(const std::string& utf8) { keyboard().insertText(utf8); }
    void compose(const std::string& utf8) { keyboard().setMarkedText(utf8); }
    void pressBackspace() { keyboard().deleteBackward(); }
    void pressReturn() { keyboard().returnPressed(); }

private:
    NullBackend backend_;
};
