#pragma once

#include <SDL.h>

#include <map>
#include <utility>

#include "engine/core/Geometry.h"

class SdlWindow;

// What the window's events mean to the engine.
class SdlInputHandler {
public:
    virtual ~SdlInputHandler() = default;
    // Touch id 0 is the mouse, fingers of a touch screen are 1, 2, ...; points are window points,
    // y up; the timestamp is when the event happened, in seconds on the engine's clock.
    virtual void touchBegan(int id, Vec2 point, double timestamp) = 0;
    virtual void touchMoved(int id, Vec2 point, double timestamp) = 0;
    virtual void touchEnded(int id, Vec2 point, double timestamp) = 0;
    virtual void touchCancelled(int id, Vec2 point, double timestamp) = 0;
    virtual void backKey() = 0;
    virtual void enterBackground() = 0;
    virtual void enterForeground() = 0;
    virtual void quit() = 0;
    // The graphics device was lost (Android, Direct3D): every uploaded texture must be made again.
    virtual void renderDeviceReset() {}
};

// Turns SDL events into touches, the back key, life-cycle calls and quitting.
// Presses, drags and releases of the left mouse button make touch 0; each finger on a touch screen
// is a touch of its own (the mouse events SDL makes up from fingers are ignored); Escape and the Android back key are the back key; minimising or the
// system sending the app away is the background, restoring it the foreground; closing quits.
// Typed and composed text, backspace and return go to the director's text input dispatcher.
class SdlEventPump {
public:
    SdlEventPump(const SdlWindow& window, SdlInputHandler& handler) : window_(window), handler_(handler) {}

    // Handles every pending event.
    void pump();
    void handle(const SDL_Event& event);

    // Some touch (mouse or finger) is down.
    bool fingerDown() const { return !down_.empty(); }
    bool inBackground() const { return inBackground_; }

private:
    using Source = std::pair<SDL_TouchID, SDL_FingerID>;  // the mouse is {-1, -1}
    void begin(Source source, Vec2 point, Uint32 ticks);
    void move(Source source, Vec2 point, Uint32 ticks);
    void end(Source source, Vec2 point, Uint32 ticks);
    // Fingers are 1, 2, ...: the smallest not held now.
    int freeFingerId() const;
    // Backspace and return go to the edit box being edited; true when the key was used so.
    bool handleTextKey(const SDL_KeyboardEvent& key);
    void toBackground();
    void toForeground();
    void cancelFingers();
    Vec2 fingerPoint(const SDL_TouchFingerEvent& finger) const;
    // An event's SDL ticks as a reading of the engine's clock.
    static double timestampOf(Uint32 ticks);

    struct Down {
        int id;
        Vec2 point;
    };
    const SdlWindow& window_;
    SdlInputHandler& handler_;
    std::map<Source, Down> down_;
    bool inBackground_ = false;
};
