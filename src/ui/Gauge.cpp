/*
 * Draws a bar from values read afresh on every draw, so a changed rate needs no rebuild. The fill
 * becomes a four-corner strip in the gauge's own units. drawStrip then maps its picture
 * coordinates into the sheet, applies the node's transform and queues plain triangles.
 */
#include "ui/Gauge.h"

#include "engine/render/SpriteFrameCache.h"

RefPtr<Gauge> Gauge::create(const Rect& rect, float rate, Color4B color) {
    auto gauge = makeRef<Gauge>();
    gauge->init(rect, rate, color, kBarPicture);
    return gauge;
}

void Gauge::init(const Rect& rect, float rate, Color4B color, const char* picture) {
    gaugeRect_ = rect;
    gaugeRate_ = rate;
    gaugeColor_ = color;
    gaugeTexture_ = SpriteFrameCache::getInstance().spriteFrameOrPlaceholder(picture);
}

void Gauge::draw(DrawList& list, const AffineTransform& transform) { drawTexture(list, transform); }

void Gauge::drawTexture(DrawList& list, const AffineTransform& transform) {
    const Rect& r = gaugeRect_;
    // Only the right edge follows the rate: x 10, width 200 and rate 0.25 end the fill at 60.
    float end = r.minX() + r.size.width * gaugeRate_;
    Color4B c = gaugeColor_;
    drawStrip(list, transform,
              {{{r.minX(), r.minY()}, {0, 0}, c},
               {{r.minX(), r.maxY()}, {0, 1}, c},
               {{end, r.minY()}, {1, 0}, c},
               {{end, r.maxY()}, {1, 1}, c}});
}

void Gauge::drawStrip(DrawList& list, const AffineTransform& transform, const std::vector<StripVertex>& strip) const {
    // Fewer than three corners form no triangle, and the unsigned size() - 2 below would wrap
    // round.
    if (strip.size() < 3) return;
    // The picture may sit anywhere in a sheet, turned or not: map its corners. Coordinates 0 and
    // 1 stand for the centres of its edge pixels, so smooth sampling of a stretched picture (or of
    // its left column) never blends in its neighbours in the sheet.
    Vec2 corner[4];  // bottom-left, bottom-right, top-right, top-left
    gaugeTexture_->cornerTexCoords(corner);
    Vec2 across = corner[2] - corner[3], down = corner[0] - corner[3];
    Size pixels = gaugeTexture_->rectInPixels().size;
    // A picture 4 pixels wide gets an inset of 0.125, leaving 0.75 of the span. One pixel gets
    // 0.5, which shrinks the span to nothing, so every coordinate samples that pixel's centre.
    float insetX = pixels.width > 1 ? 0.5f / pixels.width : 0.5f, insetY = pixels.height > 1 ? 0.5f / pixels.height : 0.5f;
    const Vec2 topLeft = corner[3] + across * insetX + down * insetY;
    across = across * (1 - 2 * insetX);
    down = down * (1 - 2 * insetY);
    const auto& texture = gaugeTexture_->texture();
    bool premultiplied = texture->hasPremultipliedAlpha();
    auto vertex = [&](const StripVertex& v) {
        Color4B color = v.color;
        // Premultiplied pixels need a tint scaled by its own alpha: red 200 at alpha 128 becomes
        // 100.
        if (premultiplied) {
            color.r = static_cast<std::uint8_t>(color.r * color.a / 255);
            color.g = static_cast<std::uint8_t>(color.g * color.a / 255);
            color.b = static_cast<std::uint8_t>(color.b * color.a / 255);
        }
        return Vertex{transform.apply(v.position), topLeft + across * v.texCoord.x + down * v.texCoord.y, color};
    };
    std::vector<Vertex> triangles;
    triangles.reserve((strip.size() - 2) * 3);
    // Each corner from the third on closes a triangle with the two before it: four corners give
    // 0-1-2 and 1-2-3.
    for (std::size_t i = 2; i < strip.size(); ++i)
        for (std::size_t k : {i - 2, i - 1, i}) triangles.push_back(vertex(strip[k]));
    list.addTriangles(texture, texture->defaultBlendFunc(), std::move(triangles));
}
