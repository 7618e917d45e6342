/*
 * Drives the engine's Director by hand, with no window or timer of its own. The constructor sets
 * the window size, launch() starts the application, and step() or run() then advances the main
 * loop. Touches and the back key go straight to the director's dispatchers, and the class keeps no
 * state itself.
 */
#include "engine/null/NullBackend.h"

#include <cmath>

#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/render/TextureCache.h"

NullBackend::NullBackend(Size windowSize) {
    Director::getInstance().setWinSize(windowSize);
    // Nothing is uploaded here, so pictures from files need no pixels in memory.
    TextureCache::getInstance().setReleasePixelsOnLoad(true);
}

bool NullBackend::launch(Application& application) { return application.applicationDidFinishLaunching(); }

void NullBackend::step(float dt) { Director::getInstance().mainLoop(dt); }

std::uint64_t NullBackend::run(double seconds, float dt) {
    std::uint64_t frames = 0;
    // A zero or negative step would never use up the time.
    if (dt <= 0) return frames;
    // Whole frames first; a remainder too small to matter is not a frame of its own.
    auto whole = static_cast<std::uint64_t>(std::floor(seconds / dt + 1e-6));
    // For 1 s in steps of 0.3 this leaves about 0.1 after three whole frames, so a fourth, shorter
    // one follows. The small allowance above makes 1 s in float steps of 0.1 count as ten whole
    // frames, although the division gives slightly less than 10.
    double rest = seconds - static_cast<double>(whole) * dt;
    Director& director = Director::getInstance();
    // The end request is looked at before each frame, so the frame that raises it is still
    // counted.
    for (std::uint64_t i = 0; i < whole && !director.isEndRequested(); ++i, ++frames) step(dt);
    if (rest > 1e-6 && !director.isEndRequested()) {
        step(static_cast<float>(rest));
        ++frames;
    }
    return frames;
}

const DrawList& NullBackend::lastFrame() const { return Director::getInstance().getDrawList(); }

void NullBackend::touchBegan(Vec2 point, int id) { Director::getInstance().getTouchDispatcher().touchBegan(id, point); }
void NullBackend::touchMoved(Vec2 point, int id) { Director::getInstance().getTouchDispatcher().touchMoved(id, point); }
void NullBackend::touchEnded(Vec2 point, int id) { Director::getInstance().getTouchDispatcher().touchEnded(id, point); }
void NullBackend::touchCancelled(Vec2 point, int id) {
    Director::getInstance().getTouchDispatcher().touchCancelled(id, point);
}

void NullBackend::backKey() { Director::getInstance().getKeypadDispatcher().backClicked(); }

void NullBackend::enterBackground() {
    // Touches are cancelled before the application hears of the pause, and also when there is no
    // application.
    Director::getInstance().getTouchDispatcher().cancelAllTouches();
    if (Application* app = Application::getInstance()) app->enterBackground();
}

void NullBackend::enterForeground() {
    if (Application* app = Application::getInstance()) app->enterForeground();
}
