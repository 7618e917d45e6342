/*
 * Draws a sprite frame as up to nine quads whose border bands keep their size while the middle
 * ones stretch to the content size. draw() asks stops() for the cut positions along each axis,
 * then pairs every source interval with its target interval. Caps and content size are read at
 * each draw, so changing them needs no rebuild.
 */
#include "engine/scene/NineSliceSprite.h"

#include <algorithm>

#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"

RefPtr<NineSliceSprite> NineSliceSprite::createWithSpriteFrameName(const std::string& name) {
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    bool missing = !cache.hasSpriteFrame(name);
    auto sprite = createWithSpriteFrame(cache.spriteFrameOrPlaceholder(name));
    sprite->placeholder_ = missing;
    return sprite;
}

RefPtr<NineSliceSprite> NineSliceSprite::createWithSpriteFrame(RefPtr<SpriteFrame> frame) {
    auto sprite = makeRef<NineSliceSprite>();
    sprite->setAnchorPoint({0.5f, 0.5f});
    if (frame) sprite->setContentSize(frame->originalSize());
    // Moved last, since the size is read from the frame just above. A null frame is accepted, and
    // draw() then adds nothing.
    sprite->frame_ = std::move(frame);
    return sprite;
}

void NineSliceSprite::setCapInsets(float left, float right, float bottom, float top) {
    left_ = left;
    right_ = right;
    bottom_ = bottom;
    top_ = top;
}

NineSliceSprite::Stops NineSliceSprite::stops(float pictureLength, float capLow, float capHigh, float drawnLength) {
    capLow = std::clamp(capLow < 0 ? pictureLength / 3 : capLow, 0.0f, pictureLength);
    // The high cap gets at most what the low one leaves, so the source stops never cross: caps 20
    // and 15 on a 30-point picture become 20 and 10.
    capHigh = std::clamp(capHigh < 0 ? pictureLength / 3 : capHigh, 0.0f, pictureLength - capLow);
    // Drawn smaller than both caps: the caps shrink alike and nothing stretches.
    float shrink = capLow + capHigh > drawnLength && capLow + capHigh > 0 ? drawnLength / (capLow + capHigh) : 1;
    // A 30-point picture with default caps drawn 90 long has source stops 0, 10, 20, 30 and target
    // stops 0, 10, 80, 90. Drawn 10 long, shrink is 0.5 and the targets are 0, 5, 5, 10, leaving
    // no middle.
    return {{0, capLow, pictureLength - capHigh, pictureLength},
            {0, capLow * shrink, drawnLength - capHigh * shrink, drawnLength}};
}

void NineSliceSprite::draw(DrawList& list, const AffineTransform& transform) {
    if (!frame_ || !frame_->texture()) return;
    SpriteFrameCache::getInstance().keepResident(frame_);
    Rect picture = frame_->trimmedRectInOriginal();
    Size drawn = getContentSize();
    Stops xs = stops(picture.size.width, left_, right_, drawn.width);
    Stops ys = stops(picture.size.height, bottom_, top_, drawn.height);
    // Corner texture coordinates: BL, BR, TR, TL (rotation already handled by the frame).
    Vec2 uv[4];
    frame_->cornerTexCoords(uv);
    auto texAt = [&](float sx, float sy) {
        float u = picture.size.width > 0 ? sx / picture.size.width : 0;
        float v = picture.size.height > 0 ? sy / picture.size.height : 0;
        // Steps from BL along the edges to BR and TL, so a frame stored rotated needs no special
        // case here.
        return Vec2{uv[0].x + (uv[1].x - uv[0].x) * u + (uv[3].x - uv[0].x) * v,
                    uv[0].y + (uv[1].y - uv[0].y) * u + (uv[3].y - uv[0].y) * v};
    };
    Color3B c = getDisplayedColor();
    std::uint8_t a = getDisplayedOpacity();
    bool premultiplied = frame_->texture()->hasPremultipliedAlpha();
    // With a premultiplied texture the tint must carry the alpha too: 200 at opacity 128 gives 200
    // * 128 / 255 = 100.
    auto tint = [&](std::uint8_t value) { return premultiplied ? static_cast<std::uint8_t>(value * a / 255) : value; };
    Color4B color{tint(c.r), tint(c.g), tint(c.b), a};
    BlendFunc blend = frame_->texture()->defaultBlendFunc();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            float x0 = xs.target[col], x1 = xs.target[col + 1], y0 = ys.target[row], y1 = ys.target[row + 1];
            // Drops bands without extent, as with a zero cap or when shrunken caps meet in the
            // middle.
            if (x1 <= x0 || y1 <= y0) continue;
            float s0 = xs.source[col], s1 = xs.source[col + 1], t0 = ys.source[row], t1 = ys.source[row + 1];
            Vertex corners[4] = {{transform.apply({x0, y0}), texAt(s0, t0), color},
                                 {transform.apply({x1, y0}), texAt(s1, t0), color},
                                 {transform.apply({x1, y1}), texAt(s1, t1), color},
                                 {transform.apply({x0, y1}), texAt(s0, t1), color}};
            list.addQuad(frame_->texture(), blend, corners, frame_->isOpaque());
        }
    }
}
