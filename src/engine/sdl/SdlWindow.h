#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/sdl/SdlRenderer.h"

// The program's window. The game draws straight into the window at its pixel size, the points
// scaled to fit and centred (letterboxed when the window's shape differs), so a large or dense
// window is sharp. SdlBackend can draw a frame again at one pixel per point for screenshots.
class SdlWindow {
public:
    struct Options {
        int pointsWide = 640;
        int pointsHigh = 960;
        // The shape the drawn frame keeps (no area: the window's own). A window of another shape
        // gets the largest frame of this shape in points, centred between bars.
        Size frameShape;
        // Window pixels per point at creation; 0 fits the window to the screen (never above 1:1).
        float displayScale = 1;
        bool vsync = true;
        bool visible = true;
        std::string title = "Zumblo";
    };

    // Null with `error` set when there is no display or no renderer.
    static std::unique_ptr<SdlWindow> create(const Options& options, std::string* error);
    // Whether there is a display to ask for a window (or a video driver named): without one,
    // create fails at once.
    static bool displayNamed();
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    int pointsWide() const { return pointsWide_; }
    int pointsHigh() const { return pointsHigh_; }
    std::string rendererName() const;
    bool supportsCustomBlendModes() const;

    // Targets the window and clears it to opaque black.
    void beginFrame();
    // Shows the frame in the window.
    void present();
    // Where points land in the window's pixels now.
    SdlViewport viewport() const;
    // The drawn frame's pixels (the letterboxed area of the window, before present), RGBA rows from
    // the top, alpha forced opaque; `width` and `height` get its size in pixels.
    std::vector<std::uint8_t> readPixels(int* width = nullptr, int* height = nullptr) const;
    bool saveScreenshot(const std::string& path) const;
    // Writes RGBA rows from the top as a PNG; false and a log line when it cannot.
    static bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height);
    // A window position (SDL mouse coordinates) in window points, y up.
    Vec2 toPoints(int windowX, int windowY) const;

    // The largest scale up to 1 at which a window of these points, with room for its title bar,
    // fits the usable area of the screen.
    static float fittingScale(int pointsWide, int pointsHigh, const SDL_Rect& usable);

private:
    SdlWindow() = default;
    SDL_Rect frameRectInWindow() const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    int pointsWide_ = 0, pointsHigh_ = 0;
    bool ownsVideo_ = false;
};
