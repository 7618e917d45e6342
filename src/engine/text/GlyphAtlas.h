#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Texture2D.h"

struct TextMask;

// A rectangle of an atlas page holding one picture; no page for an empty picture.
struct AtlasRegion {
    RefPtr<Texture2D> page;
    int x = 0, y = 0, width = 0, height = 0;
};

// Pages of small coverage pictures (glyphs) packed in shelves, each page one texture, so text in
// many labels draws from a few textures. Pixels are premultiplied white (a, a, a, a): vertex
// colours give them their colour. A transparent pixel separates pictures, so smooth filtering
// never bleeds a neighbour in.
class GlyphAtlas {
public:
    static constexpr int kPageSide = 512;

    // Places the mask; an empty region for an empty mask, or (logged) one larger than a page.
    AtlasRegion add(const TextMask& mask);
    std::size_t pageCount() const { return pages_.size(); }
    void clear() { pages_.clear(); }

private:
    struct Page {
        RefPtr<Texture2D> texture;
        int shelfTop = 0, shelfHeight = 0, cursor = 0;
    };
    // Room for a picture of this size on the page: moves the cursor, or false when it is full.
    static bool reserve(Page& page, int width, int height, int& x, int& y);

    std::vector<Page> pages_;
};
