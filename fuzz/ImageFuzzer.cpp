// Pictures: the first byte picks the name the caller expects, the rest is the file. Decoded whole,
// and read for its header alone (as a program that draws nothing does): a header that reads must
// give the size that decoding gives.
#include "FuzzSupport.h"
#include "engine/render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzing();
    if (size == 0) return 0;
    static const char* const names[] = {"x.png", "x.jpg", "x.pvr.ccz", "x.pvr", "http://x/picture"};
    std::vector<std::uint8_t> file(data + 1, data + size);
    const char* name = names[data[0] % 5];
    auto image = Image::decode(file, name);
    if (image && image->rgba.size() != static_cast<std::size_t>(image->width) * image->height * 4) __builtin_trap();
    auto header = Image::readHeader(file, name);
    if (header && !header->rgba.empty()) __builtin_trap();
    if (image && (!header || header->width != image->width || header->height != image->height)) __builtin_trap();
    return 0;
}
