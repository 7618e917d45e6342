/*
 * Drains SDL's event queue and turns events into calls on the input handler or on the director's
 * text input dispatcher. Presses, drags and releases pass through begin, move and end, which share
 * the map of touches now down: begin adds an entry, while move and end act only on a source found
 * there. Losing focus, going to the background and quitting empty that map through cancelFingers,
 * so later moves and releases of those touches are dropped and no touch finishes twice.
 */
#include "engine/sdl/SdlEventPump.h"

#include <algorithm>
#include <vector>

#include "engine/director/Director.h"
#include "engine/input/TextInputDispatcher.h"
#include "engine/platform/Clock.h"
#include "engine/sdl/SdlWindow.h"

namespace {
constexpr std::pair<SDL_TouchID, SDL_FingerID> kMouse{-1, -1};
}

void SdlEventPump::pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
}

double SdlEventPump::timestampOf(Uint32 ticks) {
    // Events wait in SDL's queue until the frame pumps them; date each one back by its age.
    Uint32 now = SDL_GetTicks();
    // An event stamped 1000 and read at 1016 is 0.016 s old. A zero stamp, or one later than now,
    // counts as age 0, which also keeps the unsigned subtraction from wrapping.
    double age = ticks != 0 && ticks <= now ? (now - ticks) / 1000.0 : 0;
    return Clock::now().toSeconds() - age;
}

Vec2 SdlEventPump::fingerPoint(const SDL_TouchFingerEvent& finger) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_.window(), &w, &h);
    // SDL gives finger positions as fractions of the window, so 0.5 across a window 640 wide is
    // 320, the same kind of coordinate a mouse event carries.
    return window_.toPoints(static_cast<int>(finger.x * w), static_cast<int>(finger.y * h));
}

int SdlEventPump::freeFingerId() const {
    // With fingers 1 and 3 held this returns 2. The mouse's 0 never clashes, as the search starts
    // at 1.
    for (int id = 1;; ++id)
        if (std::none_of(down_.begin(), down_.end(), [id](const auto& held) { return held.second.id == id; }))
            return id;
}

void SdlEventPump::begin(Source source, Vec2 point, Uint32 ticks) {
    // A source already down cannot begin again. A press dropped in the background leaves no entry,
    // so its moves and release are dropped too.
    if (inBackground_ || down_.count(source)) return;
    int id = source == kMouse ? 0 : freeFingerId();
    down_[source] = {id, point};
    handler_.touchBegan(id, point, timestampOf(ticks));
}

void SdlEventPump::move(Source source, Vec2 point, Uint32 ticks) {
    auto held = down_.find(source);
    if (held == down_.end()) return;
    // Kept because a cancellation has no event to take a position from; cancelFingers reports this
    // point.
    held->second.point = point;
    handler_.touchMoved(held->second.id, point, timestampOf(ticks));
}

void SdlEventPump::end(Source source, Vec2 point, Uint32 ticks) {
    auto held = down_.find(source);
    if (held == down_.end()) return;
    // The id is copied before the erase invalidates the iterator, and the entry is gone before the
    // handler runs, so fingerDown is already up to date there.
    int id = held->second.id;
    down_.erase(held);
    handler_.touchEnded(id, point, timestampOf(ticks));
}

void SdlEventPump::cancelFingers() {
    // The touches are copied and the map cleared first, so a handler that calls back into the pump
    // cannot disturb the loop. Sorting makes the order follow the touch ids, not SDL's device
    // numbers.
    std::vector<Down> held;
    for (const auto& [source, touch] : down_) held.push_back(touch);
    down_.clear();
    std::sort(held.begin(), held.end(), [](const Down& a, const Down& b) { return a.id < b.id; });
    double now = Clock::now().toSeconds();
    for (const Down& touch : held) handler_.touchCancelled(touch.id, touch.point, now);
}

void SdlEventPump::toBackground() {
    if (inBackground_) return;
    // Touches are cancelled before the handler hears of the background. The flag lets a minimise
    // and an app event for the same change count once.
    cancelFingers();
    inBackground_ = true;
    handler_.enterBackground();
}

void SdlEventPump::toForeground() {
    if (!inBackground_) return;
    inBackground_ = false;
    handler_.enterForeground();
}

bool SdlEventPump::handleTextKey(const SDL_KeyboardEvent& key) {
    // Only while an edit box has the keyboard; an input method's composing keys never get here.
    TextInputDispatcher& text = Director::getInstance().getTextInputDispatcher();
    if (!text.attached()) return false;
    switch (key.keysym.scancode) {
    case SDL_SCANCODE_BACKSPACE: text.deleteBackward(); return true;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        // A held return key fires once, but its repeats are still used up here; backspace repeats
        // do delete.
        if (!key.repeat) text.returnPressed();
        return true;
    default: return false;
    }
}

void SdlEventPump::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) break;
        begin(kMouse, window_.toPoints(event.button.x, event.button.y), event.button.timestamp);
        break;
    case SDL_MOUSEMOTION:
        // Motion with no button held gets as far as move, which finds no mouse entry and ignores
        // it.
        if (event.motion.which == SDL_TOUCH_MOUSEID) break;
        move(kMouse, window_.toPoints(event.motion.x, event.motion.y), event.motion.timestamp);
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) break;
        end(kMouse, window_.toPoints(event.button.x, event.button.y), event.button.timestamp);
        break;
    case SDL_FINGERDOWN:
        begin({event.tfinger.touchId, event.tfinger.fingerId}, fingerPoint(event.tfinger), event.tfinger.timestamp);
        break;
    case SDL_FINGERMOTION:
        move({event.tfinger.touchId, event.tfinger.fingerId}, fingerPoint(event.tfinger), event.tfinger.timestamp);
        break;
    case SDL_FINGERUP:
        end({event.tfinger.touchId, event.tfinger.fingerId}, fingerPoint(event.tfinger), event.tfinger.timestamp);
        break;
    case SDL_KEYDOWN:
        // Text comes before the repeat check so that a held backspace keeps deleting. Escape is
        // not a text key, so it stays the back key even during editing.
        if (handleTextKey(event.key)) break;
        if (event.key.repeat) break;
        if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE || event.key.keysym.scancode == SDL_SCANCODE_AC_BACK)
            handler_.backKey();
        break;
    case SDL_TEXTINPUT: Director::getInstance().getTextInputDispatcher().insertText(event.text.text); break;
    case SDL_TEXTEDITING: Director::getInstance().getTextInputDispatcher().setMarkedText(event.edit.text); break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED: toBackground(); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: toForeground(); break;
        // The release may go to another window, so held touches are cancelled now, without
        // entering the background.
        case SDL_WINDOWEVENT_FOCUS_LOST: cancelFingers(); break;
        default: break;
        }
        break;
    case SDL_APP_WILLENTERBACKGROUND: toBackground(); break;
    case SDL_APP_DIDENTERFOREGROUND: toForeground(); break;
    case SDL_RENDER_DEVICE_RESET: handler_.renderDeviceReset(); break;
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        cancelFingers();
        handler_.quit();
        break;
    default: break;
    }
}
