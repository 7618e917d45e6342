#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One picture to place in a sheet. A trimmed picture keeps only its visible rectangle (trimX,
// trimY, width, height) of a sourceWidth x sourceHeight original.
struct SheetFrame {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // premultiplied, width * height * 4
    int sourceWidth = 0, sourceHeight = 0;
    int trimX = 0, trimY = 0;
    int x = 0, y = 0;  // place in the texture, set by packing
};

struct SpriteSheet {
    std::string stem;  // "play" for play.plist + play.pvr.ccz
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::vector<SheetFrame> frames;  // sorted by name after packing
};

// Cuts a picture down to its visible pixels (at least 1 x 1).
SheetFrame trimFrame(SheetFrame frame);

// Skyline packing, tallest first, at the width that gives the smallest sheet; deterministic for
// the same input.
SpriteSheet packSheet(const std::string& stem, std::vector<SheetFrame> frames);

std::string sheetPlistXml(const SpriteSheet& sheet);
// "CCZ!" header over one zlib stream of a PVR v3 RGBA8888 texture.
std::string pvrCczBytes(int width, int height, const std::vector<uint8_t>& rgba);
// Reads a .pvr.ccz (or plain .pvr) back; false with a message on anything else.
bool readPvrTexture(const std::string& bytes, int& width, int& height, std::vector<uint8_t>& rgba,
                    std::string& error);
