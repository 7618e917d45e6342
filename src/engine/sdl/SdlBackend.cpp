/*
 * Connects an SDL window to the director: input and life-cycle events go in, draw lists come out
 * as presented frames. create() opens the window and prepares the texture cache and director, and
 * the constructor joins the renderer and event pump to it. After launch(), the caller alternates
 * pumpEvents() and frame() until shouldQuit(). readPixels() replays the director's latest draw
 * list into an off-screen texture, without running the game again.
 */
#include "engine/sdl/SdlBackend.h"

#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/platform/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/text/GlyphCache.h"

std::unique_ptr<SdlBackend> SdlBackend::create(const SdlWindow::Options& options, std::string* error) {
    std::unique_ptr<SdlWindow> window = SdlWindow::create(options, error);
    if (!window) return nullptr;
    // Pixels stay in memory until the upload, which then lets go of them.
    TextureCache::getInstance().setReleasePixelsOnLoad(false);
    // Set before launch() because scenes take their size from the window size.
    Director::getInstance().setWinSize(
        {static_cast<float>(window->pointsWide()), static_cast<float>(window->pointsHigh())});
    return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(window)));
}

// window_ is declared first, so it exists when the renderer and event pump are built from it.
// Members are destroyed in reverse, which lets the renderer free its textures while the window
// still lives.
SdlBackend::SdlBackend(std::unique_ptr<SdlWindow> window)
    : window_(std::move(window)), renderer_(window_->renderer(), window_->pointsHigh()), events_(*window_, *this) {
    TextureCache::getInstance().setUploader([this](Texture2D& texture) { renderer_.upload(texture); });
}

// The uploader captured this object, so the cache must drop it before the renderer goes.
SdlBackend::~SdlBackend() { TextureCache::getInstance().setUploader({}); }

bool SdlBackend::launch(Application& application) {
    return application.applicationDidFinishLaunching();
}

void SdlBackend::pumpEvents() {
    events_.pump();
}

// The viewport is read anew each frame, so a resized window takes effect at once. The glyph scale
// must be set before the main loop, where text may be rasterised, and the main loop must run
// before execute(), which draws the list it leaves.
void SdlBackend::frame(float dt) {
    Director& director = Director::getInstance();
    SdlViewport viewport = window_->viewport();
    // Text is rasterised for the pixels it will cover.
    GlyphCache::getInstance().setPixelsPerPoint(viewport.scale);
    director.mainLoop(dt);
    window_->beginFrame();
    renderer_.setViewport(viewport);
    renderer_.execute(director.getDrawList());
    renderer_.endFrame();
    window_->present();
}

std::vector<std::uint8_t> SdlBackend::readPixels() {
    int w = window_->pointsWide(), h = window_->pointsHigh();
    // The width is widened before multiplying; 480 by 320 points need 614400 bytes. The buffer
    // starts zeroed, and that is what a caller gets when no target can be set up.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    SDL_Renderer* sdl = window_->renderer();
    SDL_Texture* target = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target || SDL_SetRenderTarget(sdl, target) != 0) {
        Log::warning("window: cannot draw the frame off screen: %s", SDL_GetError());
        if (target) SDL_DestroyTexture(target);
        return pixels;
    }
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    // The window's viewport is put back after the replay, so the renderer keeps its on-screen
    // mapping.
    SdlViewport shown = renderer_.viewport();
    SdlViewport oneToOne;
    oneToOne.pointsWide = w;
    oneToOne.pointsHigh = h;
    renderer_.setViewport(oneToOne);
    renderer_.execute(lastFrame());
    renderer_.setViewport(shown);
    // Read while the off-screen texture is still the target; w * 4 is the row length in bytes,
    // with no padding.
    if (SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4) != 0)
        Log::warning("window: cannot read the frame back: %s", SDL_GetError());
    // Blending can leave alpha below 255 in the target. Bytes run R, G, B, A, so every fourth one
    // from index 3 is alpha.
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    // Drawing returns to the window before the texture that was the target is destroyed.
    SDL_SetRenderTarget(sdl, nullptr);
    SDL_DestroyTexture(target);
    return pixels;
}

bool SdlBackend::saveScreenshot(const std::string& path) {
    return SdlWindow::writePng(path, readPixels(), window_->pointsWide(), window_->pointsHigh());
}

bool SdlBackend::shouldQuit() const {
    // quit_ is never cleared once the window has asked to close.
    return quit_ || Director::getInstance().isEndRequested();
}

const DrawList& SdlBackend::lastFrame() const {
    return Director::getInstance().getDrawList();
}

void SdlBackend::touchBegan(int id, Vec2 p, double t) {
    if (playerInput_) Director::getInstance().getTouchDispatcher().touchBegan(id, p, t);
}
void SdlBackend::touchMoved(int id, Vec2 p, double t) {
    if (playerInput_) Director::getInstance().getTouchDispatcher().touchMoved(id, p, t);
}
void SdlBackend::touchEnded(int id, Vec2 p, double t) {
    if (playerInput_) Director::getInstance().getTouchDispatcher().touchEnded(id, p, t);
}
void SdlBackend::touchCancelled(int id, Vec2 p, double t) {
    if (playerInput_) Director::getInstance().getTouchDispatcher().touchCancelled(id, p, t);
}
void SdlBackend::backKey() {
    if (playerInput_) Director::getInstance().getKeypadDispatcher().backClicked();
}

void SdlBackend::enterBackground() {
    if (!playerInput_) return;
    // Without an application instance the event is dropped.
    if (Application* app = Application::getInstance()) app->enterBackground();
}

void SdlBackend::enterForeground() {
    if (!playerInput_) return;
    if (Application* app = Application::getInstance()) app->enterForeground();
}

void SdlBackend::renderDeviceReset() {
    Log::warning("window: the graphics device was reset; uploading textures again");
    // This empties the renderer's table of uploads, so the next draw of a resident texture finds
    // no copy and makes one. Textures whose upload failed earlier are forgotten too and get
    // another try.
    renderer_.releaseTextures();
}
