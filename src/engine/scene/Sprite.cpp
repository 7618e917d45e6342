/*
 * Turns a picture, given as a file, a frame name, a frame or a texture, into one tinted quad in
 * the draw list. The factories and setters lead to setDisplayFrame, which holds the frame, the
 * missing name and the content size in step; a failed look-up goes through showMissing, which
 * displays the placeholder and then records the name. draw() reads that state on each call, so a
 * change of frame, flip or blend shows in the next draw list.
 */
#include "engine/scene/Sprite.h"

#include <utility>

#include "engine/render/DrawList.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

RefPtr<Sprite> Sprite::create() { return makeRef<Sprite>(); }

RefPtr<Sprite> Sprite::create(const std::string& fileName) {
    auto sprite = makeRef<Sprite>();
    if (auto texture = TextureCache::getInstance().addImage(fileName))
        sprite->setDisplayFrame(SpriteFrame::createWithTexture(texture));
    else
        sprite->showMissing(fileName, false);  // the texture cache logged it
    return sprite;
}

RefPtr<Sprite> Sprite::createWithSpriteFrameName(const std::string& frameName) {
    auto sprite = makeRef<Sprite>();
    sprite->setDisplayFrameWithName(frameName);
    return sprite;
}

// A null frame gives the placeholder here, while setDisplayFrame ignores null and keeps the
// current picture.
RefPtr<Sprite> Sprite::createWithSpriteFrame(RefPtr<SpriteFrame> frame) {
    auto sprite = makeRef<Sprite>();
    if (frame)
        sprite->setDisplayFrame(std::move(frame));
    else
        sprite->showMissing("(no sprite frame)");
    return sprite;
}

RefPtr<Sprite> Sprite::createWithTexture(RefPtr<Texture2D> texture) {
    return createWithSpriteFrame(SpriteFrame::createWithTexture(std::move(texture)));
}

RefPtr<Sprite> Sprite::createWithTexture(RefPtr<Texture2D> texture, Rect rect) {
    return createWithSpriteFrame(SpriteFrame::create(std::move(texture), rect));
}

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

void Sprite::setDisplayFrame(RefPtr<SpriteFrame> frame) {
    if (!frame) return;
    frame_ = std::move(frame);
    missing_.clear();
    setContentSize(frame_->originalSize());
}

void Sprite::setDisplayFrameWithName(const std::string& frameName) {
    // The cache logs the missing name (once per name).
    if (auto frame = SpriteFrameCache::getInstance().spriteFrameByName(frameName))
        setDisplayFrame(std::move(frame));
    else
        showMissing(frameName);
}

// missing_ is written last because setDisplayFrame clears it. An empty name becomes "(unnamed)",
// since isPlaceholder() takes an empty missing_ to mean a real picture.
void Sprite::showMissing(const std::string& name, bool report) {
    auto& cache = SpriteFrameCache::getInstance();
    if (report) cache.reportMissingFrame(name);
    setDisplayFrame(cache.placeholderFrame());
    missing_ = name.empty() ? "(unnamed)" : name;
}

void Sprite::setTexture(RefPtr<Texture2D> texture) {
    if (texture) setDisplayFrame(SpriteFrame::createWithTexture(std::move(texture)));
}

void Sprite::setTextureRect(const Rect& rect) {
    if (!frame_) return;
    setDisplayFrame(SpriteFrame::create(frame_->texture(), rect));
}

// The default is asked of the current texture on each call, so it follows a change of picture
// until setBlendFunc overrides it.
BlendFunc Sprite::getBlendFunc() const {
    if (customBlend_ || !frame_) return blend_;
    return frame_->texture()->defaultBlendFunc();
}

void Sprite::draw(DrawList& list, const AffineTransform& transform) {
    if (!frame_) return;
    // The renderer draws the placeholder for a texture that is not resident, so the cache is told
    // of this frame on each draw.
    SpriteFrameCache::getInstance().keepResident(frame_);
    Rect quad = frame_->trimmedRectInOriginal();
    Size size = getContentSize();
    float x0 = quad.minX(), x1 = quad.maxX(), y0 = quad.minY(), y1 = quad.maxY();
    // Flipping mirrors the picture within the content box.
    if (flipX_) {
        // With a width of 100, a trimmed part from 10 to 40 moves to 60 to 90. x0 stays the left
        // edge, so the picture itself is mirrored by swapping texture coordinates below.
        x0 = size.width - quad.maxX();
        x1 = size.width - quad.minX();
    }
    if (flipY_) {
        y0 = size.height - quad.maxY();
        y1 = size.height - quad.minY();
    }
    Vec2 uv[4];
    frame_->cornerTexCoords(uv);
    // Corners run bottom-left, bottom-right, top-right, top-left. A horizontal flip swaps
    // neighbours along the bottom and the top, a vertical one along the sides; both together
    // exchange opposite corners.
    if (flipX_) {
        std::swap(uv[0], uv[1]);
        std::swap(uv[2], uv[3]);
    }
    if (flipY_) {
        std::swap(uv[0], uv[3]);
        std::swap(uv[1], uv[2]);
    }
    Color3B c = getDisplayedColor();
    std::uint8_t a = getDisplayedOpacity();
    bool premultiplied = frame_->texture()->hasPremultipliedAlpha();
    // Premultiplied pixels need the colour scaled by the opacity too: 200 at opacity 128 becomes
    // 100. The product is computed as int, so it does not wrap at 255.
    auto tint = [&](std::uint8_t v) { return premultiplied ? static_cast<std::uint8_t>(v * a / 255) : v; };
    Color4B color{tint(c.r), tint(c.g), tint(c.b), a};
    Vertex corners[4] = {{transform.apply({x0, y0}), uv[0], color},
                         {transform.apply({x1, y0}), uv[1], color},
                         {transform.apply({x1, y1}), uv[2], color},
                         {transform.apply({x0, y1}), uv[3], color}};
    // The picture's opaque part, mirrored as the picture is.
    Rect inside = frame_->opaqueInside();
    // The rectangle is in fractions of the quad: 0.1 to 0.4 becomes 0.6 to 0.9, with the size
    // unchanged.
    if (flipX_) inside.origin.x = 1 - inside.maxX();
    if (flipY_) inside.origin.y = 1 - inside.maxY();
    list.addQuad(frame_->texture(), getBlendFunc(), corners, frame_->isOpaque(), inside);
}
