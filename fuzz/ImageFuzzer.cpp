// Pictures: the first byte picks the name the caller expects, the rest is the file.
#include "FuzzSupport.h"
#include "engine/render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzing();
    if (size == 0) return 0;
    static const char* const names[] = {"x.png", "x.jpg", "x.pvr.ccz", "x.pvr", "http://x/picture"};
    std::vector<std::uint8_t> file(data + 1, data + size);
    auto image = Image::decode(file, names[data[0] % 5]);
    if (image && image->rgba.size() != static_cast<std::size_t>(image->width) * image->height * 4) __builtin_trap();
    return 0;
}
