/*
 * Feeds hand-built SDL events to an SdlEventPump one at a time and compares what it passes on, in
 * order, with a list of short strings. A Recorder is the pump's input handler and turns each
 * callback into one of those strings, while a hidden window of 200 x 300 points gives the scale
 * for positions. SDL counts y down from the top and the expected strings count it up from the
 * bottom, so a mouse at y 290 must arrive as 10. The last test goes through SDL's own queue and
 * pump() instead of handle().
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Clock.h"
#include "engine/sdl/SdlEventPump.h"
#include "engine/sdl/SdlWindow.h"

namespace {

struct Recorder : SdlInputHandler {
    std::vector<std::string> seen;
    // Only touches add a time, so an index here matches the same index in seen only while no other
    // callback has been recorded.
    std::vector<double> times;
    // The mouse's touches read "began 1,2"; a finger's add its id: "began#1 1,2".
    void add(const char* what, int id, Vec2 p, double t) {
        // Id 0 is the mouse and leaves no "#". The casts cut fractions off instead of rounding, so
        // 19.99 would read as 19.
        seen.push_back(std::string(what) + (id ? "#" + std::to_string(id) : "") + " " +
                       std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)));
        times.push_back(t);
    }
    void touchBegan(int id, Vec2 p, double t) override { add("began", id, p, t); }
    void touchMoved(int id, Vec2 p, double t) override { add("moved", id, p, t); }
    void touchEnded(int id, Vec2 p, double t) override { add("ended", id, p, t); }
    void touchCancelled(int id, Vec2 p, double t) override { add("cancelled", id, p, t); }
    void backKey() override { seen.push_back("back"); }
    void enterBackground() override { seen.push_back("background"); }
    void enterForeground() override { seen.push_back("foreground"); }
    void quit() override { seen.push_back("quit"); }
    void renderDeviceReset() override { seen.push_back("device reset"); }
};

// Zeroing the event leaves button.which at 0, so the press counts as a real mouse; a test that
// wants the mouse SDL derives from fingers has to set which itself.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// A finger at a fraction of the window (SDL's finger coordinates are 0..1).
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, Uint32 ticks = 0) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.timestamp = ticks;
    return e;
}

SDL_Event key(SDL_Scancode code, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event plain(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

class SdlEventPumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        SdlWindow::Options options;
        options.pointsWide = 200;
        options.pointsHigh = 300;
        options.vsync = false;
        options.visible = false;
        std::string error;
        window_ = SdlWindow::create(options, &error);
        // A fatal failure in SetUp makes googletest skip the test body, so the tests may use
        // window_ and pump_ without checking them.
        ASSERT_TRUE(window_) << error;
        pump_ = std::make_unique<SdlEventPump>(*window_, recorder_);
    }
    std::unique_ptr<SdlWindow> window_;
    Recorder recorder_;
    // Declared last and so destroyed first, while the window and the recorder it was built with
    // still exist.
    std::unique_ptr<SdlEventPump> pump_;
};

} // namespace

TEST_F(SdlEventPumpTest, LeftMouseIsOneFingerInPointsYUp) {
    pump_->handle(mouseMotion(5, 5));  // hovering is not a touch
    pump_->handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 290));
    // The right button must neither start a touch of its own nor disturb the left one being held.
    pump_->handle(mouseButton(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_BUTTON_RIGHT));
    pump_->handle(mouseMotion(20, 280));
    pump_->handle(mouseButton(SDL_MOUSEBUTTONUP, 30, 270));
    pump_->handle(mouseMotion(40, 40));
    EXPECT_EQ(recorder_.seen, (std::vector<std::string>{"began 10,10", "moved 20,20", "ended 30,30"}));
}

TEST_F(SdlEventPumpTest, FingersAreTouchesOfTheirOwnAndTheMouseSdlMakesUpFromThemIsIgnored) {
    // Half of 200 and half of 300 give 100,150, the same point as the synthesized press below,
    // which would show up as a second "began" if it got through.
    pump_->handle(finger(SDL_FINGERDOWN, 70, 0.5f, 0.5f));
    SDL_Event synthesized = mouseButton(SDL_MOUSEBUTTONDOWN, 100, 150);
    synthesized.button.which = SDL_TOUCH_MOUSEID;
    pump_->handle(synthesized);
    pump_->handle(finger(SDL_FINGERDOWN, 71, 0.1f, 0.1f));
    pump_->handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 290));  // a real mouse beside the fingers
    pump_->handle(finger(SDL_FINGERMOTION, 71, 0.2f, 0.2f));
    pump_->handle(finger(SDL_FINGERUP, 70, 0.5f, 0.5f));
    // Finger 70 had id 1 and has lifted, while 71 still holds 2, so this one gets 1. Its place is
    // 0.9 * 200 = 180 and 300 - 0.9 * 300 = 30.
    pump_->handle(finger(SDL_FINGERDOWN, 72, 0.9f, 0.9f));  // takes the id that came free
    pump_->handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(recorder_.seen, (std::vector<std::string>{"began#1 100,150", "began#2 20,270", "began 10,10",
                                                        "moved#2 40,240", "ended#1 100,150", "began#1 180,30",
                                                        "cancelled 10,10", "cancelled#1 180,30",
                                                        "cancelled#2 40,240"}));  // in the order of their ids
}

TEST_F(SdlEventPumpTest, TouchesAreDatedWhenTheyHappenedOnTheEnginesClock) {
    // With the engine's clock held at 1000 s, an event stamped 250 ms before SDL's present tick
    // has to come out as 999.75.
    Clock::setFixed({1000, 0});
    Uint32 now = SDL_GetTicks();
    pump_->handle(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, now > 250 ? now - 250 : 0));
    pump_->handle(finger(SDL_FINGERUP, 1, 0.5f, 0.5f, now));
    // Restored before the assertions, since a failing ASSERT returns at once and would leave the
    // clock fixed for later tests.
    Clock::useSystemClock();
    ASSERT_EQ(recorder_.times.size(), 2u);
    // SDL's tick count may still be below 250 when this test runs early; the stamp is then 0 and
    // its age is not known beforehand, so only the second time is checked.
    if (now > 250) {
        EXPECT_NEAR(recorder_.times[0], 999.75, 0.05);
    }
    EXPECT_NEAR(recorder_.times[1], 1000, 0.05);
}

TEST_F(SdlEventPumpTest, BackKeysLifeCycleAndQuit) {
    pump_->handle(key(SDL_SCANCODE_ESCAPE));
    pump_->handle(key(SDL_SCANCODE_ESCAPE, true));  // held keys repeat; one press is one back
    pump_->handle(key(SDL_SCANCODE_AC_BACK));
    pump_->handle(key(SDL_SCANCODE_A));
    pump_->handle(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 150));
    pump_->handle(windowEvent(SDL_WINDOWEVENT_MINIMIZED));  // a held finger is cancelled first
    pump_->handle(plain(SDL_APP_WILLENTERBACKGROUND));      // already away: no second call
    // Pressed while in the background: no "began" may appear for it between "background" and
    // "foreground".
    pump_->handle(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 150));
    pump_->handle(windowEvent(SDL_WINDOWEVENT_RESTORED));
    // The engine is already back, so a second restore must not report another "foreground".
    pump_->handle(windowEvent(SDL_WINDOWEVENT_RESTORED));
    pump_->handle(plain(SDL_RENDER_DEVICE_RESET));
    pump_->handle(plain(SDL_QUIT));
    pump_->handle(plain(SDL_APP_TERMINATING));
    EXPECT_EQ(recorder_.seen, (std::vector<std::string>{"back", "back", "began 100,150", "cancelled 100,150",
                                                        "background", "foreground", "device reset", "quit", "quit"}));
}

TEST_F(SdlEventPumpTest, PumpDeliversQueuedEvents) {
    SDL_Event e = key(SDL_SCANCODE_AC_BACK);
    SDL_PushEvent(&e);
    e = plain(SDL_QUIT);
    SDL_PushEvent(&e);
    pump_->pump();
    // Other events may be waiting in SDL's queue as well, so only a minimum count and the two ends
    // of the list are checked.
    ASSERT_GE(recorder_.seen.size(), 2u);
    EXPECT_EQ(recorder_.seen.front(), "back");
    EXPECT_EQ(recorder_.seen.back(), "quit");
}
