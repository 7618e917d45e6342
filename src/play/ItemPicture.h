#pragma once

#include <string>

#include "engine/core/Geometry.h"
#include "engine/scene/Sprite.h"

// The pictures of a play item on the selection and upgrade lists: its tile, the price cover
// laid on an available tile and the level mark above it.
class ItemPicture {
public:
    static constexpr int kCoverTag = 1;

    // "%s_item_01.png" (available) or "%s_item_02.png" (locked); the pressed picture is drawn
    // at 0.9 scale, shifted by 5 % of its size.
    static RefPtr<Sprite> tile(const std::string& stem, bool available, bool pressed);
    // The cover anchored at the tile's lower left, with the price text (a label with the tag) at
    // a point of it.
    static RefPtr<Sprite> addPriceCover(Sprite& tile, const std::string& cover, const std::string& price, float fontSize,
                                        Point at, int labelTag);
    // "item_level_%d_indicator.png" of a level 0..2 (held there), at the tile's top centre.
    static RefPtr<Sprite> addLevelIndicator(Sprite& tile, int level, int tag);
    static std::string levelIndicatorName(int level);
};
