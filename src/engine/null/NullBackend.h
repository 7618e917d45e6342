#pragma once

#include <cstdint>

#include "engine/core/Geometry.h"
#include "engine/render/DrawList.h"

class Application;

// Runs the engine without a window: frames are stepped by the caller, the last frame's draw
// list is kept for inspection, input arrives through the same entry points as a window's.
class NullBackend {
public:
    explicit NullBackend(Size windowSize = {640, 960});

    // Calls applicationDidFinishLaunching; false when it refused.
    bool launch(Application& application);
    // One frame of dt seconds.
    void step(float dt);
    // Frames of dt until `seconds` have passed (the last frame may be shorter); stops early when
    // the director's end is requested. Returns the frames run.
    std::uint64_t run(double seconds, float dt);

    const DrawList& lastFrame() const;

    void touchBegan(Vec2 point, int id = 0);
    void touchMoved(Vec2 point, int id = 0);
    void touchEnded(Vec2 point, int id = 0);
    void touchCancelled(Vec2 point, int id = 0);
    void backKey();
    void enterBackground();
    void enterForeground();
};
