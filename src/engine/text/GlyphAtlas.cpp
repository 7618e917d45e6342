/*
 * Packs coverage masks into square texture pages from left to right in rows, and tells the caller
 * where each one landed. add() tries the newest page alone; once reserve() refuses a picture
 * there, a fresh page is started and the older ones get no more pictures, though regions still
 * refer to them.
 */
#include "engine/text/GlyphAtlas.h"

#include "engine/platform/Log.h"
#include "engine/text/TextMask.h"

namespace {
constexpr int kGap = 1;
}

// The gap lies left of and above each picture. With the cursor at 0, a picture 20 wide takes
// columns 1 to 20 and the next starts at 22, leaving column 21 clear.
bool GlyphAtlas::reserve(Page& page, int width, int height, int& x, int& y) {
    if (page.cursor + width + kGap > kPageSide) {  // the next shelf
        page.shelfTop += page.shelfHeight + kGap;
        page.shelfHeight = 0;
        page.cursor = 0;
    }
    if (page.shelfTop + kGap + height > kPageSide) return false;
    x = page.cursor + kGap;
    y = page.shelfTop + kGap;
    page.cursor += width + kGap;
    // The tallest picture sets where the next shelf begins, so shorter neighbours leave unused
    // space below them.
    page.shelfHeight = std::max(page.shelfHeight, height);
    return true;
}

AtlasRegion GlyphAtlas::add(const TextMask& mask) {
    AtlasRegion region;
    if (mask.width <= 0 || mask.height <= 0 || mask.empty()) return region;
    // This limit, 510 pixels a side, guarantees that reserve() succeeds on a blank page, which is
    // why its second result is not checked.
    if (mask.width + 2 * kGap > kPageSide || mask.height + 2 * kGap > kPageSide) {
        Log::warning("text: a %dx%d glyph does not fit a glyph page; not drawn", mask.width, mask.height);
        return region;
    }
    int x = 0, y = 0;
    if (pages_.empty() || !reserve(pages_.back(), mask.width, mask.height, x, y)) {
        std::vector<std::uint8_t> blank(static_cast<std::size_t>(kPageSide) * kPageSide * 4, 0);
        pages_.push_back({Texture2D::createWithPixels(kPageSide, kPageSide, std::move(blank), true,
                                                      "glyphs " + std::to_string(pages_.size() + 1))});
        reserve(pages_.back(), mask.width, mask.height, x, y);
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(mask.width) * mask.height * 4);
    for (std::size_t i = 0; i < mask.alpha.size(); ++i)
        for (int c = 0; c < 4; ++c) rgba[i * 4 + c] = mask.alpha[i];
    Texture2D& page = *pages_.back().texture;
    page.updatePixels(x, y, mask.width, mask.height, rgba.data());
    region.page = pages_.back().texture;
    region.x = x;
    region.y = y;
    region.width = mask.width;
    region.height = mask.height;
    return region;
}
