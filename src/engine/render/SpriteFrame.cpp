#include "engine/render/SpriteFrame.h"

#include <algorithm>
#include <vector>

RefPtr<SpriteFrame> SpriteFrame::create(RefPtr<Texture2D> texture, Rect rectInPixels, bool rotated,
                                        Vec2 offsetInPixels, Size originalSizeInPixels) {
    if (!texture) return nullptr;
    auto frame = makeRef<SpriteFrame>();
    frame->texture_ = std::move(texture);
    frame->rect_ = rectInPixels;
    frame->rotated_ = rotated;
    frame->offset_ = offsetInPixels;
    bool untrimmed = originalSizeInPixels.width <= 0 || originalSizeInPixels.height <= 0;
    frame->originalSize_ = untrimmed ? rectInPixels.size : originalSizeInPixels;
    Rect region = rectInPixels;
    if (rotated) region.size = {rectInPixels.size.height, rectInPixels.size.width};
    const int x0 = static_cast<int>(region.minX()), y0 = static_cast<int>(region.minY());
    frame->opaque_ = frame->texture_->isOpaque(x0, y0, static_cast<int>(region.maxX()) - x0,
                                               static_cast<int>(region.maxY()) - y0);
    return frame;
}

const Rect& SpriteFrame::opaqueInside() const {
    if (insideKnown_) return inside_;
    insideKnown_ = true;
    const int w = static_cast<int>(rect_.size.width), h = static_cast<int>(rect_.size.height);
    const int x = static_cast<int>(rect_.origin.x), y = static_cast<int>(rect_.origin.y);
    constexpr int kSmallest = 32;
    // Turned frames are left alone (their pictures are small ones).
    if (opaque_ || rotated_ || w < kSmallest || h < kSmallest) return inside_;
    const Texture2D& t = *texture_;
    const int cx = x + w / 2, cy = y + h / 2;
    // Each row's opaque run through the centre column, found by halving (a longer run holds a
    // shorter one); rows where the centre is not opaque end the search.
    std::vector<int> left(static_cast<std::size_t>(h), 0), right(static_cast<std::size_t>(h), -1);
    auto runOf = [&](int row) {
        std::size_t r = static_cast<std::size_t>(row - y);
        if (!t.isOpaque(cx, row, 1, 1)) return false;
        int lo = x, hi = cx;  // the leftmost opaque start
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (t.isOpaque(mid, row, cx - mid + 1, 1)) hi = mid;
            else lo = mid + 1;
        }
        left[r] = lo;
        lo = cx, hi = x + w - 1;  // the rightmost opaque end
        while (lo < hi) {
            int mid = (lo + hi + 1) / 2;
            if (t.isOpaque(cx, row, mid - cx + 1, 1)) lo = mid;
            else hi = mid - 1;
        }
        right[r] = lo;
        return true;
    };
    int top = cy, bottom = cy;
    if (!runOf(cy)) return inside_;
    while (top > y && runOf(top - 1)) --top;
    while (bottom < y + h - 1 && runOf(bottom + 1)) ++bottom;
    // The largest rectangle through the centre within those runs: rows from the top one to the
    // centre, and from the centre to the bottom one, each side narrowing as it grows.
    std::vector<int> downL, downR;
    for (int row = cy, l = left[static_cast<std::size_t>(cy - y)], r = right[static_cast<std::size_t>(cy - y)];
         row <= bottom; ++row) {
        l = std::max(l, left[static_cast<std::size_t>(row - y)]), r = std::min(r, right[static_cast<std::size_t>(row - y)]);
        downL.push_back(l), downR.push_back(r);
    }
    long long best = 0;
    int bx0 = 0, bx1 = -1, by0 = 0, by1 = -1;
    for (int row = cy, l = downL[0], r = downR[0]; row >= top; --row) {
        l = std::max(l, left[static_cast<std::size_t>(row - y)]), r = std::min(r, right[static_cast<std::size_t>(row - y)]);
        for (std::size_t d = 0; d < downL.size(); ++d) {
            const int l2 = std::max(l, downL[d]), r2 = std::min(r, downR[d]);
            const long long area = static_cast<long long>(r2 - l2 + 1) * (cy + static_cast<int>(d) - row + 1);
            if (r2 >= l2 && area > best) best = area, bx0 = l2, bx1 = r2, by0 = row, by1 = cy + static_cast<int>(d);
        }
    }
    // A pixel to spare on each side, and worth knowing only when it is a fair part of the picture.
    bx0 += 1, bx1 -= 1, by0 += 1, by1 -= 1;
    if (bx1 < bx0 || by1 < by0 || static_cast<long long>(bx1 - bx0 + 1) * (by1 - by0 + 1) * 4 < static_cast<long long>(w) * h)
        return inside_;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // Fractions of the shown picture, y from its bottom (texture rows run down).
    inside_ = Rect(static_cast<float>(bx0 - x) / fw, static_cast<float>(y + h - 1 - by1) / fh,
                   static_cast<float>(bx1 - bx0 + 1) / fw, static_cast<float>(by1 - by0 + 1) / fh);
    return inside_;
}

RefPtr<SpriteFrame> SpriteFrame::createWithTexture(RefPtr<Texture2D> texture) {
    if (!texture) return nullptr;
    // Read the size first: the move below empties the pointer.
    Size size = texture->contentSizeInPixels();
    return create(std::move(texture), Rect({0, 0}, size));
}

Rect SpriteFrame::trimmedRectInOriginal() const {
    // For an original 100 wide, a trimmed width of 60 and an offset of 5, x is 20 + 5 = 25.
    float x = (originalSize_.width - rect_.size.width) / 2 + offset_.x;
    float y = (originalSize_.height - rect_.size.height) / 2 + offset_.y;
    return {x, y, rect_.size.width, rect_.size.height};
}

void SpriteFrame::cornerTexCoords(Vec2 (&c)[4]) const {
    float tw = static_cast<float>(texture_->pixelsWide()), th = static_cast<float>(texture_->pixelsHigh());
    // The region the frame covers in the texture: turned frames lie on their side.
    float rw = rotated_ ? rect_.size.height : rect_.size.width;
    float rh = rotated_ ? rect_.size.width : rect_.size.height;
    float u0 = rect_.origin.x / tw, u1 = (rect_.origin.x + rw) / tw;
    float v0 = rect_.origin.y / th, v1 = (rect_.origin.y + rh) / th;
    if (!rotated_) {
        c[0] = {u0, v1}; c[1] = {u1, v1}; c[2] = {u1, v0}; c[3] = {u0, v0};
    } else {
        // Turned clockwise: the picture's top edge runs down the region's right side.
        c[0] = {u0, v0}; c[1] = {u0, v1}; c[2] = {u1, v1}; c[3] = {u1, v0};
    }
}
