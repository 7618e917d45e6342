#include "engine/sdl/SdlEventPump.h"

#include "engine/sdl/SdlWindow.h"

void SdlEventPump::pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
}

void SdlEventPump::cancelFinger() {
    if (!fingerDown_) return;
    fingerDown_ = false;
    handler_.touchCancelled(lastPoint_);
}

void SdlEventPump::toBackground() {
    if (inBackground_) return;
    cancelFinger();
    inBackground_ = true;
    handler_.enterBackground();
}

void SdlEventPump::toForeground() {
    if (!inBackground_) return;
    inBackground_ = false;
    handler_.enterForeground();
}

void SdlEventPump::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT || fingerDown_ || inBackground_) break;
        fingerDown_ = true;
        lastPoint_ = window_.toPoints(event.button.x, event.button.y);
        handler_.touchBegan(lastPoint_);
        break;
    case SDL_MOUSEMOTION:
        if (!fingerDown_) break;
        lastPoint_ = window_.toPoints(event.motion.x, event.motion.y);
        handler_.touchMoved(lastPoint_);
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT || !fingerDown_) break;
        fingerDown_ = false;
        lastPoint_ = window_.toPoints(event.button.x, event.button.y);
        handler_.touchEnded(lastPoint_);
        break;
    case SDL_KEYDOWN:
        if (event.key.repeat) break;
        if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE || event.key.keysym.scancode == SDL_SCANCODE_AC_BACK)
            handler_.backKey();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED: toBackground(); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: toForeground(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: cancelFinger(); break;
        default: break;
        }
        break;
    case SDL_APP_WILLENTERBACKGROUND: toBackground(); break;
    case SDL_APP_DIDENTERFOREGROUND: toForeground(); break;
    case SDL_RENDER_DEVICE_RESET: handler_.renderDeviceReset(); break;
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        cancelFinger();
        handler_.quit();
        break;
    default: break;
    }
}
