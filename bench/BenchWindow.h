#pragma once

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/sdl/SdlBackend.h"

// The window the window rows draw into (640 x 960 points, one pixel each, no vsync), or the
// row skipped with the reason when this machine has no display.
class BenchWindow {
public:
    // A display that was just started (xvfb-run) may refuse the first connections: creation is
    // tried again for a short while before the row is skipped.
    static std::unique_ptr<SdlBackend> open(benchmark::State& state);
};
