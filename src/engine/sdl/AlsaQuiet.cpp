#include "engine/sdl/AlsaQuiet.h"

#include <dlfcn.h>

namespace {
// snd_lib_error_handler_t of alsa-lib's <alsa/error.h>.
using ErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
using SetErrorHandler = int (*)(ErrorHandler);

void ignore(const char*, int, const char*, int, const char*, ...) {}
}

void AlsaQuiet::install() {
#ifndef __ANDROID__
    // SDL loads the same library later and so shares the handler; the handle stays open for that.
    static void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(ignore);
#endif
}
