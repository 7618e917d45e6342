#pragma once

#include <cstdint>
#include <vector>

struct SDL_Surface;

// Coverage of text (0..255) over a box, rows from the top. What the text renderer and the glyph
// cache paint from.
struct TextMask {
    int width = 0, height = 0;
    std::vector<std::uint8_t> alpha;

    TextMask() = default;
    TextMask(int w, int h) : width(w), height(h), alpha(static_cast<std::size_t>(w) * h) {}

    std::uint8_t at(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : alpha[static_cast<std::size_t>(y) * width + x];
    }
    bool empty() const;

    // The alpha of an SDL_ttf surface (ARGB8888) laid onto this mask at (left, top), keeping the
    // larger coverage where they overlap.
    void addSurface(SDL_Surface* surface, int left, int top);
    static TextMask fromSurface(SDL_Surface* surface);

    // The smallest part holding all coverage; `left` and `top` get where it starts in this mask.
    TextMask trimmed(int& left, int& top) const;

    // Softened with two box passes of the radius; larger by twice the radius on every side, so
    // the softened edge is not cut off.
    TextMask blurred(int radius) const;
};
