#include <cstdlib>

// Tests run without a display: make sure SDL is told so by name even when the runner did not set
// it (the window accepts the off-screen driver only when it is asked for).
namespace {
const bool headlessDrivers = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();
} // namespace
