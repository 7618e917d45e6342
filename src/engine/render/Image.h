#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A decoded picture: RGBA8888 pixels, rows from the top. Decoding detects the format from the
// data's signature: PNG (libpng), JPEG (SDL2_image's JPEG loader), PVR version 3 RGBA8888, and
// PVR wrapped in a CCZ (zlib) container; a source name ending in one of these formats' extensions
// must name the format found. Anything else, truncated, or larger than maxDimension on a side
// (checked before decoding) gives nullopt and a log line naming the source.
class Image {
public:
    static constexpr int maxDimension = 4096;

    static std::optional<Image> decode(const std::vector<std::uint8_t>& data, const std::string& sourceName);
    static std::optional<Image> decodeFile(const std::string& path);
    // The size and alpha kind from the header alone, with no pixels (rgba empty): what a program
    // that draws nothing needs. The same checks and refusals as decoding.
    static std::optional<Image> readHeader(const std::vector<std::uint8_t>& data, const std::string& sourceName);
    static std::optional<Image> readFileHeader(const std::string& path);

    enum class Format { Unknown, Png, Jpeg, Ccz, Pvr };
    // The format the data's signature shows, and the one a name's extension expects.
    static Format formatOf(const std::vector<std::uint8_t>& data);
    static Format formatNamed(const std::string& name);
    static const char* formatName(Format format);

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
