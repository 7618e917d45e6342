/*
 * Opens a window backend and labels the row with the video driver and renderer, or marks the row
 * skipped and returns null, on which callers must stop.
 */
#include "BenchWindow.h"

#include <SDL.h>

#include <chrono>
#include <string>
#include <thread>

std::unique_ptr<SdlBackend> BenchWindow::open(benchmark::State& state) {
    SdlWindow::Options options;
    options.vsync = false;
    std::string error;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (auto backend = SdlBackend::create(options, &error)) {
            const char* driver = SDL_GetCurrentVideoDriver();
            state.SetLabel(std::string(driver ? driver : "?") + ", " + backend->window().rendererName());
            return backend;
        }
        // Retries sleep 150 ms each, about three seconds over 20 attempts; without DISPLAY the
        // first failure is final.
        if (!SDL_getenv("DISPLAY")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    state.SkipWithError(("skipped, no display (" + error + "); scripts/bench runs it under xvfb-run").c_str());
    return nullptr;
}
