#include <cstdlib>

namespace {

// Runs before any test: no test may need a display or a sound card.
struct HeadlessDrivers {
    HeadlessDrivers() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} headlessDrivers;

} // namespace
