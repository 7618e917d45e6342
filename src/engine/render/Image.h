#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A decoded picture: RGBA8888 pixels, rows from the top. Decoding detects the format from the
// data: PNG and JPEG (through SDL2_image), PVR version 3 RGBA8888, and PVR wrapped in a CCZ
// (zlib) container. Anything else, truncated, or larger than maxDimension on a side gives
// nullopt and a log line naming the source.
class Image {
public:
    static constexpr int maxDimension = 4096;

    static std::optional<Image> decode(const std::vector<std::uint8_t>& data, const std::string& sourceName);
    static std::optional<Image> decodeFile(const std::string& path);

    // PNG and JPEG pixels carry straight alpha. A PVR says in its header whether it is
    // premultiplied; once the game declares that PVR pictures are premultiplied, every PVR is
    // taken as premultiplied whatever its header says.
    static void setPvrImagesHavePremultipliedAlpha(bool premultiplied);
    static bool pvrImagesHavePremultipliedAlpha();

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    bool premultipliedAlpha = false;
};
