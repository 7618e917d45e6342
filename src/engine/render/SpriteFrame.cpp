#include "engine/render/SpriteFrame.h"

namespace {

bool regionIsOpaque(const Texture2D& texture, Rect region) {
    if (!texture.pixelsInMemory()) return false;
    const auto& rgba = texture.pixels();
    int wide = texture.pixelsWide();
    int x0 = static_cast<int>(region.minX()), y0 = static_cast<int>(region.minY());
    int x1 = static_cast<int>(region.maxX()), y1 = static_cast<int>(region.maxY());
    if (x0 < 0 || y0 < 0 || x1 > wide || y1 > texture.pixelsHigh() || x1 <= x0 || y1 <= y0) return false;
    if (rgba.size() < static_cast<std::size_t>(wide) * texture.pixelsHigh() * 4) return false;
    for (int y = y0; y < y1; ++y)
        for (std::size_t i = (static_cast<std::size_t>(y) * wide + x0) * 4 + 3, end = i + (x1 - x0) * 4; i < end; i += 4)
            if (rgba[i] != 255) return false;
    return true;
}

} // namespace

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
    frame->opaque_ = regionIsOpaque(*frame->texture_, region);
    return frame;
}

RefPtr<SpriteFrame> SpriteFrame::createWithTexture(RefPtr<Texture2D> texture) {
    if (!texture) return nullptr;
    Size size = texture->contentSizeInPixels();
    return create(std::move(texture), Rect({0, 0}, size));
}

Rect SpriteFrame::trimmedRectInOriginal() const {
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
