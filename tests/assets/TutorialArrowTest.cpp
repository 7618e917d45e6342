// The tutorial's arrow is drawn pointing right, the way the finger moves along a row: the lesson
// shows it as it is for a move to the right and turns it a quarter clockwise (pointing down)
// for a move down a column.
#include <gtest/gtest.h>

#include <algorithm>

#include "AssetTree.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"

using namespace asset_tree;

TEST(TutorialArrow, PointsRight) {
    auto& cache = SpriteFrameCache::getInstance();
    cache.removeAllSpriteFrames();
    ASSERT_TRUE(cache.addSpriteFramesWithFile(serverDir() + "help.plist"));
    auto frame = cache.spriteFrameByName("tutorial_arrow.png");
    ASSERT_TRUE(frame);
    ASSERT_FALSE(frame->isRotated()) << "read as stored";
    const Rect r = frame->rectInPixels();
    const auto& pixels = frame->texture()->pixels();
    const int stride = frame->texture()->pixelsWide();
    auto opaque = [&](int x, int y) {
        return pixels[(static_cast<std::size_t>(r.minY() + y) * stride + static_cast<std::size_t>(r.minX() + x)) * 4 + 3] > 128;
    };
    const int w = static_cast<int>(r.size.width), h = static_cast<int>(r.size.height);
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (opaque(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    ASSERT_GE(x1, 0) << "something is drawn";
    EXPECT_GT(x1 - x0, y1 - y0) << "lies along a row";
    // Opaque pixels down the column a fraction of the way across what is drawn.
    auto columnHeight = [&](double fraction) {
        const int x = x0 + static_cast<int>(fraction * (x1 - x0));
        int count = 0;
        for (int y = 0; y < h; ++y) count += opaque(x, y);
        return count;
    };
    EXPECT_GT(columnHeight(0.6), columnHeight(0.25) * 3 / 2) << "the head is on the right, the shaft on the left";
    cache.removeAllSpriteFrames();
}
