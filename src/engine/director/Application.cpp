/*
 * Keeps track of the current application object and turns background and foreground switches into
 * paired callbacks, with a flag that drops repeated calls.
 */
#include "engine/director/Application.h"

#include "engine/platform/Log.h"

namespace {
Application* current = nullptr;
}

Application::Application() {
    if (current) Log::warning("Application: a second application object replaces the first");
    current = this;
}

Application::~Application() {
    // A replaced object may be destroyed later and must not clear its successor.
    if (current == this) current = nullptr;
}

Application* Application::getInstance() { return current; }

void Application::enterBackground() {
    if (inBackground_) return;
    inBackground_ = true;
    applicationWillEnterBackground();
    applicationDidEnterBackground();
}

void Application::enterForeground() {
    if (!inBackground_) return;
    inBackground_ = false;
    applicationWillEnterForeground();
    applicationDidEnterForeground();
}
