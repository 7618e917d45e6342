#include "engine/sdl/SdlBackend.h"

#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/platform/Log.h"

std::unique_ptr<SdlBackend> SdlBackend::create(const SdlWindow::Options& options, std::string* error) {
    std::unique_ptr<SdlWindow> window = SdlWindow::create(options, error);
    if (!window) return nullptr;
    Director::getInstance().setWinSize(
        {static_cast<float>(window->pointsWide()), static_cast<float>(window->pointsHigh())});
    return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(window)));
}

SdlBackend::SdlBackend(std::unique_ptr<SdlWindow> window)
    : window_(std::move(window)), renderer_(window_->renderer(), window_->pointsHigh()), events_(*window_, *this) {}

bool SdlBackend::launch(Application& application) {
    return application.applicationDidFinishLaunching();
}

void SdlBackend::pumpEvents() {
    events_.pump();
}

void SdlBackend::frame(float dt) {
    Director& director = Director::getInstance();
    director.mainLoop(dt);
    window_->beginFrame();
    renderer_.execute(director.getDrawList());
    renderer_.endFrame();
    window_->present();
}

bool SdlBackend::shouldQuit() const {
    return quit_ || Director::getInstance().isEndRequested();
}

const DrawList& SdlBackend::lastFrame() const {
    return Director::getInstance().getDrawList();
}

void SdlBackend::touchBegan(Vec2 p) { Director::getInstance().getTouchDispatcher().touchBegan(0, p); }
void SdlBackend::touchMoved(Vec2 p) { Director::getInstance().getTouchDispatcher().touchMoved(0, p); }
void SdlBackend::touchEnded(Vec2 p) { Director::getInstance().getTouchDispatcher().touchEnded(0, p); }
void SdlBackend::touchCancelled(Vec2 p) { Director::getInstance().getTouchDispatcher().touchCancelled(0, p); }
void SdlBackend::backKey() { Director::getInstance().getKeypadDispatcher().backClicked(); }

void SdlBackend::enterBackground() {
    if (Application* app = Application::getInstance()) app->enterBackground();
}

void SdlBackend::enterForeground() {
    if (Application* app = Application::getInstance()) app->enterForeground();
}

void SdlBackend::renderDeviceReset() {
    Log::warning("window: the graphics device was reset; uploading textures again");
    renderer_.releaseTextures();
    if (!window_->recreateFrameTarget()) quit_ = true;
}
