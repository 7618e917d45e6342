/*
 * Runs a small application in a hidden 200 by 300 SDL window and plays the part of its user. A
 * test puts made-up events into SDL's queue, pumpEvents hands them to the engine, frame advances
 * and draws it, and the result is read from the window's pixels or from counters in the
 * application. The Director is shared by the whole process, so each test resets it at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/sdl/SdlBackend.h"

namespace {

constexpr int kW = 200, kH = 300;

// The colour is stored as given and marked as not premultiplied. The callers here pass opaque
// colours, for which both alpha kinds look the same.
RefPtr<Sprite> solid(int w, int h, Color4B c) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {c.r, c.g, c.b, c.a});
    return Sprite::createWithTexture(Texture2D::createWithPixels(w, h, std::move(px), false));
}

struct BackKeyLayer : Layer {
    BackKeyLayer() { setKeypadEnabled(true); }
    void keyBackClicked() override { ++backs; }
    int backs = 0;
};

// A window-sized green layer with one 60x40 button centred at (100, 100).
struct TestApp : Application {
    bool applicationDidFinishLaunching() override {
        auto scene = Scene::create();
        // Added first, so the button is drawn over it; without a size the layer fills the window.
        scene->addChild(LayerColor::create({0, 200, 0, 255}));
        keys = makeRef<BackKeyLayer>();
        scene->addChild(keys);
        // Blue is the resting picture and red the pressed one, which lets a test see the button's
        // state from one pixel. The callback keeps a pointer to this application, so the
        // application must outlive the menu's use.
        auto item = MenuItemSprite::create(solid(60, 40, {0, 0, 255, 255}), solid(60, 40, {255, 0, 0, 255}),
                                           [this](Ref*) { ++clicks; });
        item->setPosition({100, 100});
        auto menu = Menu::create(item);
        // With the menu at the origin, the item's position is also its place in the window.
        menu->setPosition({0, 0});
        scene->addChild(menu);
        Director::getInstance().runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { life.push_back("background"); }
    void applicationWillEnterForeground() override { life.push_back("foreground"); }

    int clicks = 0;
    RefPtr<BackKeyLayer> keys;
    std::vector<std::string> life;
};

// SDL copies the event into its queue, so callers may change and push the same variable again.
void push(SDL_Event e) {
    SDL_PushEvent(&e);
}

SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, and motion and button events keep their coordinates in different
    // members, so the type decides which one to fill.
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        SdlWindow::Options options;
        options.pointsWide = kW;
        options.pointsHigh = kH;
        // Frames need not wait for the display, and the hidden window keeps the tests off the
        // screen.
        options.vsync = false;
        options.visible = false;
        std::string error;
        backend_ = SdlBackend::create(options, &error);
        ASSERT_TRUE(backend_) << error;
        ASSERT_TRUE(backend_->launch(app_));
        // Draws once, so that the first test step already has a picture to read and a laid-out
        // scene to click on.
        frame();
    }
    // Runs before the fixture's members are destroyed, so the Director is reset while the
    // application and the window still exist.
    void TearDown() override { Director::getInstance().reset(); }
    void frame() {
        // Events go first, so that a press is already visible in the frame drawn right after it.
        backend_->pumpEvents();
        backend_->frame(1.0f / 60);
    }
    // The shown pixel under a window point (y up).
    std::vector<int> pixelAt(int x, int y) {
        auto px = backend_->readPixels();
        // Rows are stored from the top with 4 bytes a pixel, so y is turned over: the point (10,
        // 10) is row 289 and starts at byte (289 * 200 + 10) * 4.
        std::size_t i = (static_cast<std::size_t>(kH - 1 - y) * kW + x) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }

    // Declared before the backend that launches it and so destroyed after it.
    TestApp app_;
    std::unique_ptr<SdlBackend> backend_;
};

} // namespace

TEST_F(SdlBackendTest, SetsTheDirectorsWindowAndShowsItsFrames) {
    EXPECT_EQ(Director::getInstance().getWinSize(), Size(kW, kH));
    EXPECT_EQ(pixelAt(10, 10), (std::vector<int>{0, 200, 0}));
    EXPECT_EQ(pixelAt(100, 100), (std::vector<int>{0, 0, 255}));
}

TEST_F(SdlBackendTest, AMouseClickOnTheButtonPressesAndFiresIt) {
    // Window coordinates have y down: the button's centre (100, 100) is row 200.
    push(mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
    frame();
    EXPECT_EQ(pixelAt(100, 100), (std::vector<int>{255, 0, 0}));  // the pressed picture
    // The pointer may wander during a click: 5 points away is still inside the button, which
    // reaches 30 to each side and 20 up and down.
    push(mouse(SDL_MOUSEMOTION, 105, 205));
    push(mouse(SDL_MOUSEBUTTONUP, 105, 205));
    frame();
    EXPECT_EQ(app_.clicks, 1);

    push(mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
    push(mouse(SDL_MOUSEMOTION, 10, 10));
    push(mouse(SDL_MOUSEBUTTONUP, 10, 10));  // released away from the button
    frame();
    EXPECT_EQ(app_.clicks, 1);
}

TEST_F(SdlBackendTest, EscapeIsTheBackKeyMinimisingIsTheBackgroundAndCloseQuits) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    push(e);
    // Cleared before reuse, since the fields of the key event share their memory with those of the
    // window event.
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(e);
    // No frame is drawn here: the back key and the change of state take effect while the events
    // are pumped.
    backend_->pumpEvents();
    EXPECT_EQ(app_.keys->backs, 1);
    EXPECT_TRUE(backend_->isInBackground());
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    push(e);
    backend_->pumpEvents();
    EXPECT_FALSE(backend_->isInBackground());
    EXPECT_EQ(app_.life, (std::vector<std::string>{"background", "foreground"}));

    // Checked before the quit event is pushed, to show that neither Escape nor minimising asks to
    // quit.
    EXPECT_FALSE(backend_->shouldQuit());
    e = {};
    e.type = SDL_QUIT;
    push(e);
    backend_->pumpEvents();
    EXPECT_TRUE(backend_->shouldQuit());
}

// While something else drives the game (a replay), the player's clicks, back key and minimising
// reach nothing, and closing the window still quits.
TEST_F(SdlBackendTest, WithoutPlayerInputOnlyClosingTheWindowIsHeard) {
    backend_->setPlayerInput(false);
    push(mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
    push(mouse(SDL_MOUSEBUTTONUP, 100, 200));
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    push(e);
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(e);
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    push(e);
    frame();
    EXPECT_EQ(app_.clicks, 0);
    EXPECT_EQ(app_.keys->backs, 0);
    EXPECT_TRUE(app_.life.empty());
    e = {};
    e.type = SDL_QUIT;
    push(e);
    backend_->pumpEvents();
    EXPECT_TRUE(backend_->shouldQuit());

    // Input works again once it is switched back on, even after the request to quit. The count of
    // exactly 1 also shows that the earlier click was dropped and not saved up.
    backend_->setPlayerInput(true);
    push(mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
    push(mouse(SDL_MOUSEBUTTONUP, 100, 200));
    frame();
    EXPECT_EQ(app_.clicks, 1);
}
