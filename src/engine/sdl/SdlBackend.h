#pragma once

#include <memory>
#include <string>

#include "engine/render/DrawList.h"
#include "engine/sdl/SdlEventPump.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/sdl/SdlWindow.h"

class Application;

// Runs the engine in a window: the window's events go to the director's touch and keypad
// dispatchers and to the application's life-cycle calls, and each frame the director's draw list
// is executed and shown. The caller owns the frame loop (timing, when to stop).
class SdlBackend : private SdlInputHandler {
public:
    // Null with `error` set when there is no display or no renderer. Sets the director's window
    // size to the window's size in points.
    static std::unique_ptr<SdlBackend> create(const SdlWindow::Options& options, std::string* error);
    ~SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Calls applicationDidFinishLaunching; false when it refused.
    bool launch(Application& application);
    // Handles the pending window events.
    void pumpEvents();
    // One director frame of dt seconds, drawn and presented.
    void frame(float dt);
    // The window was closed (or the director asked to end).
    bool shouldQuit() const;
    // Minimised / sent away: frames should wait until it returns.
    bool isInBackground() const { return events_.inBackground(); }
    // Whether the player's touches, back key and the window going away or coming back reach the
    // game (on by default). Off while something else drives the game, such as a replay, which
    // plays from its file alone; closing the window still quits.
    void setPlayerInput(bool reachesGame) { playerInput_ = reachesGame; }

    SdlWindow& window() { return *window_; }
    const DrawList& lastFrame() const;
    // Draw calls of the last frame.
    std::size_t drawCalls() const { return renderer_.drawCalls(); }
    // Bytes of pixels the renderer holds uploaded.
    std::size_t texturesHeldBytes() const { return renderer_.uploadedBytes(); }

    // The last frame drawn again at one pixel per window point (whatever the window's size), RGBA
    // rows from the top, alpha opaque; and as a PNG file (false and a log line when it cannot).
    std::vector<std::uint8_t> readPixels();
    bool saveScreenshot(const std::string& path);

private:
    explicit SdlBackend(std::unique_ptr<SdlWindow> window);

    void touchBegan(int id, Vec2 point, double timestamp) override;
    void touchMoved(int id, Vec2 point, double timestamp) override;
    void touchEnded(int id, Vec2 point, double timestamp) override;
    void touchCancelled(int id, Vec2 point, double timestamp) override;
    void backKey() override;
    void enterBackground() override;
    void enterForeground() override;
    void quit() override { quit_ = true; }
    void renderDeviceReset() override;

    std::unique_ptr<SdlWindow> window_;
    SdlRenderer renderer_;
    SdlEventPump events_;
    bool quit_ = false;
    bool playerInput_ = true;
};
