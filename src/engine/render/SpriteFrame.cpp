#include "engine/render/SpriteFrame.h"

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
