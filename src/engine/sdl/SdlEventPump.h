#pragma once

#include <SDL.h>

#include "engine/core/Geometry.h"

class SdlWindow;

// What the window's events mean to the engine.
class SdlInputHandler {
public:
    virtual ~SdlInputHandler() = default;
    // The mouse is one finger; points are window points, y up.
    virtual void touchBegan(Vec2 point) = 0;
    virtual void touchMoved(Vec2 point) = 0;
    virtual void touchEnded(Vec2 point) = 0;
    virtual void touchCancelled(Vec2 point) = 0;
    virtual void backKey() = 0;
    virtual void enterBackground() = 0;
    virtual void enterForeground() = 0;
    virtual void quit() = 0;
    // The graphics device was lost (Android, Direct3D): every uploaded texture must be made again.
    virtual void renderDeviceReset() {}
};

// Turns SDL events into touches, the back key, life-cycle calls and quitting.
// Mouse presses, drags and releases of the left button (touch screens arrive as the same mouse
// events) make one finger; Escape and the Android back key are the back key; minimising or the
// system sending the app away is the background, restoring it the foreground; closing quits.
class SdlEventPump {
public:
    SdlEventPump(const SdlWindow& window, SdlInputHandler& handler) : window_(window), handler_(handler) {}

    // Handles every pending event.
    void pump();
    void handle(const SDL_Event& event);

    bool fingerDown() const { return fingerDown_; }
    bool inBackground() const { return inBackground_; }

private:
    void toBackground();
    void toForeground();
    void cancelFinger();

    const SdlWindow& window_;
    SdlInputHandler& handler_;
    bool fingerDown_ = false;
    bool inBackground_ = false;
    Vec2 lastPoint_;
};
