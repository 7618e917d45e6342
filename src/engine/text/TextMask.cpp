/*
 * Holds text coverage as one byte per pixel and does the pixel work on it: copying from SDL
 * surfaces, softening and cropping. blurred() and trimmed() return new masks whose origin differs
 * from the source, and callers must shift the placement to match. Reads through at() outside the
 * box give 0, which lets the blur run over the edges.
 */
#include "engine/text/TextMask.h"

#include <SDL.h>

#include <algorithm>

// A mask of no size counts as empty too.
bool TextMask::empty() const {
    return std::all_of(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a == 0; });
}

void TextMask::addSurface(SDL_Surface* surface, int left, int top) {
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        // Rows are stepped by pitch, in bytes, because a surface may pad its rows beyond its
        // width.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                                 static_cast<std::size_t>(y) * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            int mx = left + x, my = top + y;
            // Whatever falls outside the mask is clipped, so a line may start at a negative
            // position.
            if (mx < 0 || my < 0 || mx >= width || my >= height) continue;
            auto a = static_cast<std::uint8_t>(row[x] >> 24);  // ARGB8888
            auto& cell = alpha[static_cast<std::size_t>(my) * width + mx];
            cell = std::max(cell, a);
        }
    }
    SDL_UnlockSurface(surface);
}

TextMask TextMask::fromSurface(SDL_Surface* surface) {
    TextMask mask(surface->w, surface->h);
    mask.addSurface(surface, 0, 0);
    return mask;
}

TextMask TextMask::blurred(int radius) const {
    if (radius <= 0) return *this;
    // Each of the two passes spreads coverage by the radius, so radius 2 needs 4 more pixels on
    // every side.
    int grow = 2 * radius;
    TextMask mask(width + 2 * grow, height + 2 * grow);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) mask.alpha[std::size_t(y + grow) * mask.width + x + grow] = at(x, y);
    // The horizontal result goes into a second buffer, so no sum reads pixels already changed in
    // the same sweep.
    std::vector<std::uint8_t> temp(mask.alpha.size());
    const int taps = 2 * radius + 1;
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x) {
                int sum = 0;
                // Pixels outside count as 0 and the divisor stays the same. With radius 1, a lone
                // 255 becomes 85 across three columns, then 28 in each cell of a 3 by 3 block
                // after the vertical sweep.
                for (int k = -radius; k <= radius; ++k) sum += mask.at(x + k, y);
                temp[std::size_t(y) * mask.width + x] = static_cast<std::uint8_t>(sum / taps);
            }
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x) {
                int sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    int yy = y + k;
                    if (yy >= 0 && yy < mask.height) sum += temp[std::size_t(yy) * mask.width + x];
                }
                mask.alpha[std::size_t(y) * mask.width + x] = static_cast<std::uint8_t>(sum / taps);
            }
    }
    return mask;
}

TextMask TextMask::trimmed(int& left, int& top) const {
    // The bounds start inside out, so x1 still at -1 means that no coverage was found. Coverage in
    // columns 3 to 7 gives left = 3 and a width of 5.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (alpha[static_cast<std::size_t>(y) * width + x]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    left = x1 < 0 ? 0 : x0;
    top = y1 < 0 ? 0 : y0;
    if (x1 < 0) return {};
    TextMask part(x1 - x0 + 1, y1 - y0 + 1);
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x) part.alpha[static_cast<std::size_t>(y) * part.width + x] = at(x0 + x, y0 + y);
    return part;
}
