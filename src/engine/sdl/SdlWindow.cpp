/*
 * Opens the SDL window and its renderer, and converts between points, window coordinates and
 * output pixels. create fixes the frame's size in points once, and viewport, readPixels and
 * toPoints then work from frameRectInWindow, which asks for the output size on each call, so a
 * resize needs no stored state updated. A frame runs from beginFrame through the drawing to
 * present, with any readPixels or saveScreenshot before present.
 */
#include "engine/sdl/SdlWindow.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/platform/Log.h"

bool SdlWindow::displayNamed() {
#ifdef __ANDROID__
    return true;
#else
    // Only the presence of a variable counts, not whether a display answers, so create still
    // handles a failing SDL_InitSubSystem.
    return SDL_getenv("SDL_VIDEODRIVER") || SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY");
#endif
}

std::unique_ptr<SdlWindow> SdlWindow::create(const Options& options, std::string* error) {
    // The SDL error text is copied before the early return destroys the half-built window, whose
    // cleanup makes further SDL calls.
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + SDL_GetError();
        return nullptr;
    };
    // From here on an early return destroys this object, and the destructor releases just the
    // parts that were set by then.
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    // Android's back button arrives as a key (the game answers it) instead of closing the app, and
    // the click that focuses the window is a touch too.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // Without a display to talk to, SDL's probing only prints the window systems' own complaints
    // (Wayland's "XDG_RUNTIME_DIR is invalid ..."): say so at once instead.
    if (!displayNamed()) {
        if (error) *error = "no display available";
        return nullptr;
    }
    // Ownership is noted only when video is started here, so the destructor leaves running a
    // subsystem that was already up.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("no display available");
        w->ownsVideo_ = true;
    }
    // With no display SDL quietly falls back to its off-screen driver: a window nobody sees. Accept
    // that only when it was asked for by name (tests and automated checks do).
    const char* driver = SDL_GetCurrentVideoDriver();
    bool invisibleDriver = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    // The whole value is compared, ignoring case: "dummy" asked for and "dummy" running goes on,
    // while "offscreen" running with only DISPLAY set fails.
    if (invisibleDriver && !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        if (error) *error = "no display available";
        return nullptr;
    }
    const int windowWide = std::max(1, options.pointsWide), windowHigh = std::max(1, options.pointsHigh);
    // The frame takes its shape from frameShape while the window keeps the size asked for, so a
    // 640x960 window with a square shape holds a 640x640 frame between bars.
    const Size frame = fittedInside({static_cast<float>(windowWide), static_cast<float>(windowHigh)}, options.frameShape);
    w->pointsWide_ = std::max(1, static_cast<int>(frame.width));
    w->pointsHigh_ = std::max(1, static_cast<int>(frame.height));
    float scale = options.displayScale;
    // A scale of zero or less means fit to the first display; if its usable area cannot be read,
    // the scale is 1.
    if (scale <= 0) {
        SDL_Rect usable{0, 0, 0, 0};
        scale = SDL_GetDisplayUsableBounds(0, &usable) == 0 ? fittingScale(windowWide, windowHigh, usable) : 1;
    }
    int pixelsWide = std::max(1, static_cast<int>(std::lround(windowWide * scale)));
    int pixelsHigh = std::max(1, static_cast<int>(std::lround(windowHigh * scale)));
    // On a dense screen the window gets its real pixels (drawn at that size) instead of being upscaled.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pixelsWide,
                                  pixelsHigh, flags);
    if (!w->window_) return fail("cannot open a window");
    Uint32 rendererFlags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE |
                           (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, rendererFlags);
    if (!w->renderer_) {
        Log::info("window: no accelerated renderer (%s), trying the software one", SDL_GetError());
        w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!w->renderer_) return fail("cannot create a renderer");
    Log::info("window: %dx%d points in a %dx%d window, renderer %s%s", w->pointsWide_, w->pointsHigh_, pixelsWide,
              pixelsHigh, w->rendererName().c_str(), options.vsync ? ", vsync" : "");
    return w;
}

float SdlWindow::fittingScale(int pointsWide, int pointsHigh, const SDL_Rect& usable) {
    constexpr int kDecorations = 40;  // title bar and frame, roughly
    // Without this check a usable height of 40 or less would give a zero or negative scale below.
    if (usable.w <= 0 || usable.h <= kDecorations) return 1;
    // For 640x960 points on a usable 1366x728, the height decides: 688 / 960 is about 0.72,
    // against 2.13 for the width.
    float scale = std::min(static_cast<float>(usable.w) / std::max(1, pointsWide),
                           static_cast<float>(usable.h - kDecorations) / std::max(1, pointsHigh));
    return std::clamp(scale, 0.1f, 1.0f);
}

SdlWindow::~SdlWindow() {
    // The renderer draws into the window and both need the video subsystem, so they go in the
    // reverse order of their creation.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string SdlWindow::rendererName() const {
    SDL_RendererInfo info;
    if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0) return "none";
    return info.name;
}

bool SdlWindow::supportsCustomBlendModes() const {
    // Decided by name alone: SDL's software renderer has only the built-in modes, and any other
    // name counts as able.
    return rendererName() != "software";
}

void SdlWindow::beginFrame() {
    // The target is reset first so that the clip and the clear act on the window, not on a texture
    // left as target. The clear covers the bars around the frame too.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
}

SDL_Rect SdlWindow::frameRectInWindow() const {
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    if (ww <= 0 || wh <= 0) return {0, 0, pointsWide_, pointsHigh_};
    // The tighter side sets the scale: 640x960 points in a 1920x1080 output give min(3, 1.125), so
    // a 720x1080 frame starting at x = 600.
    double scale = std::min(static_cast<double>(ww) / pointsWide_, static_cast<double>(wh) / pointsHigh_);
    int w = static_cast<int>(std::lround(pointsWide_ * scale)), h = static_cast<int>(std::lround(pointsHigh_ * scale));
    return {(ww - w) / 2, (wh - h) / 2, w, h};
}

void SdlWindow::present() {
    SDL_RenderPresent(renderer_);
}

SdlViewport SdlWindow::viewport() const {
    SDL_Rect frame = frameRectInWindow();
    SdlViewport v;
    v.pointsWide = pointsWide_;
    v.pointsHigh = pointsHigh_;
    // Derived from the rounded width, so the frame's right edge lands on a whole pixel.
    v.scale = static_cast<float>(frame.w) / pointsWide_;
    v.left = static_cast<float>(frame.x);
    v.top = static_cast<float>(frame.y);
    return v;
}

std::vector<std::uint8_t> SdlWindow::readPixels(int* width, int* height) const {
    SDL_Rect frame = frameRectInWindow();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(frame.w) * frame.h * 4);
    if (SDL_RenderReadPixels(renderer_, &frame, SDL_PIXELFORMAT_RGBA32, pixels.data(), frame.w * 4) != 0) {
        Log::warning("window: cannot read the frame back: %s", SDL_GetError());
        pixels.assign(pixels.size(), 0);
    }
    // Every fourth byte is alpha in RGBA32; after a failed read this turns the zeroed buffer into
    // opaque black.
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    if (width) *width = frame.w;
    if (height) *height = frame.h;
    return pixels;
}

bool SdlWindow::writePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height) {
    // The surface borrows the caller's pixels without copying, so `rgba` must hold width * height
    // * 4 bytes; freeing the surface leaves them alone.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height,
                                                              32, width * 4, SDL_PIXELFORMAT_RGBA32);
    bool ok = surface && IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok) Log::error("window: cannot write the screenshot %s: %s", path.c_str(), SDL_GetError());
    if (surface) SDL_FreeSurface(surface);
    return ok;
}

bool SdlWindow::saveScreenshot(const std::string& path) const {
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels = readPixels(&w, &h);
    return writePng(path, pixels, w, h);
}

Vec2 SdlWindow::toPoints(int windowX, int windowY) const {
    SDL_Rect frame = frameRectInWindow();
    // Mouse positions are in window coordinates; the output may have more pixels (high density).
    int winW = 0, winH = 0, outW = 0, outH = 0;
    SDL_GetWindowSize(window_, &winW, &winH);
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    // Window coordinates become output pixels first, because the frame rectangle is in pixels: a
    // 960 wide window with a 1920 wide output has density 2.
    double density = winW > 0 ? static_cast<double>(outW) / winW : 1;
    // With 640x960 points in that 1920x1080 output, mouse (480, 270) is pixel (960, 540) and gives
    // (960 - 600) * 640 / 720 = 320. Positions over the bars fall outside the frame's range and
    // are not clamped.
    double x = (windowX * density - frame.x) * pointsWide_ / std::max(1, frame.w);
    double y = (windowY * density - frame.y) * pointsHigh_ / std::max(1, frame.h);
    return {static_cast<float>(x), static_cast<float>(pointsHigh_ - y)};
}
