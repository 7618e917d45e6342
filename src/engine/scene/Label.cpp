/*
 * Works in two stages. When the text or a style setting that affects layout changes, the string is
 * wrapped and measured at once, so the content size is right before any drawing. Glyphs are laid
 * out later, in draw, when they are marked stale or the scale on screen has changed. Text colour,
 * tint and opacity are worked out per quad while drawing and need no new layout.
 */
#include "engine/scene/Label.h"

#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>

RefPtr<Label> Label::create(const std::string& text, const std::string& fontName, float fontSize) {
    return create(text, fontName, fontSize, TextAlignment::Left);
}

RefPtr<Label> Label::create(const std::string& text, const std::string& fontName, float fontSize,
                            TextAlignment alignment) {
    auto label = makeRef<Label>();
    label->text_ = text;
    label->style_.fontName = fontName;
    label->style_.fontSize = fontSize;
    label->style_.alignment = alignment;
    label->changed();
    return label;
}

Label::Label() { setAnchorPoint({0.5f, 0.5f}); }

void Label::changed() {
    dirty_ = true;
    shown_ = TextRenderer::wrap(text_, style_.fontName, style_.fontSize, wrapWidth_);
    Size size = shown_.empty() ? Size{} : TextRenderer::measure(shown_, style_);
    // A wrapped label takes at least the full wrap width: text 80 wide with a wrap width of 200
    // gives 200. A measured width above the wrap width is kept.
    if (wrapWidth_ > 0 && !shown_.empty()) size.width = std::max(size.width, wrapWidth_);
    setContentSize(size);
}

void Label::setWrapWidth(float width) {
    // Negative widths become 0, which means no wrapping.
    width = std::max(0.0f, width);
    if (width == wrapWidth_) return;
    wrapWidth_ = width;
    changed();
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    changed();
}

void Label::setFontName(const std::string& fontName) {
    if (fontName == style_.fontName) return;
    style_.fontName = fontName;
    changed();
}

void Label::setFontSize(float size) {
    if (size == style_.fontSize) return;
    style_.fontSize = size;
    changed();
}

void Label::setHorizontalAlignment(TextAlignment alignment) {
    if (alignment == style_.alignment) return;
    style_.alignment = alignment;
    // Wrapping and content size stay as they are; only the glyph layout is made again at the next
    // draw.
    dirty_ = true;
}

void Label::setColor(Color3B color) {
    Node::setColor(color);
    style_.color = color;  // a vertex colour: nothing to lay out again
}

void Label::enableShadow(Vec2 offset, float opacity, float blur, Color3B color) {
    style_.shadow = TextShadow{offset, opacity, blur, color};
    // There is no check for an equal shadow, so each call measures again and causes a new layout
    // at the next draw.
    changed();
}

void Label::disableShadow() {
    if (!style_.shadow) return;
    style_.shadow.reset();
    changed();
}

void Label::enableStroke(Color3B color, float width) {
    style_.outline = TextOutline{color, width};
    changed();
}

void Label::disableStroke() {
    if (!style_.outline) return;
    style_.outline.reset();
    changed();
}

// The tint and opacity reach the outline and shadow too, and a shadow multiplies its own opacity
// in. A text channel of 200 under a tint of 128 gives 100 at full opacity; at opacity 128 it gives
// 50, with alpha 128.
Color4B Label::layerColor(GlyphQuad::Layer layer, Color3B tint, std::uint8_t opacity) const {
    Color3B c = style_.color;
    float alpha = opacity / 255.0f;
    if (layer == GlyphQuad::Outline && style_.outline) c = style_.outline->color;
    if (layer == GlyphQuad::Shadow && style_.shadow) {
        c = style_.shadow->color;
        alpha *= std::clamp(style_.shadow->opacity, 0.0f, 1.0f);
    }
    // Premultiplied, as the glyph pages are.
    auto channel = [&](std::uint8_t v, std::uint8_t t) { return static_cast<std::uint8_t>(std::lround(v * t / 255.0f * alpha)); };
    return {channel(c.r, tint.r), channel(c.g, tint.g), channel(c.b, tint.b),
            static_cast<std::uint8_t>(std::lround(255 * alpha))};
}

void Label::draw(DrawList& list, const AffineTransform& transform) {
    if (shown_.empty()) return;
    // Glyphs are made for the pixels the label covers: its scale on screen times the window's density.
    float shownScale = std::max(std::hypot(transform.a, transform.b), std::hypot(transform.c, transform.d));
    // The longer of the two transformed axes counts, so an unevenly stretched label gets glyphs
    // fit for its larger direction. A density below 1 is taken as 1: shown at scale 2 with density
    // 0.5, the value to quantise is 2.
    float scale = GlyphCache::quantisedScale(shownScale * std::max(1.0f, GlyphCache::getInstance().pixelsPerPoint()));
    // A label scaled to nothing keeps dirty_ as it was, so a pending layout is still made once it
    // can be seen.
    if (scale <= 0) return;
    if (dirty_ || scale != glyphs_.scale) {
        glyphs_ = GlyphCache::getInstance().layOut(shown_, style_, scale, wrapWidth_);
        dirty_ = false;
    }
    // Parents that cascade their colour tint the text further.
    Color3B tint = getParent() && getParent()->isCascadeColorEnabled() ? getParent()->getDisplayedColor()
                                                                       : Color3B::white();
    std::uint8_t opacity = getDisplayedOpacity();
    for (const GlyphQuad& q : glyphs_.quads) {
        Color4B color = layerColor(q.layer, tint, opacity);
        float side = static_cast<float>(GlyphAtlas::kPageSide);
        float u0 = q.source.minX() / side, u1 = q.source.maxX() / side;
        float v0 = q.source.minY() / side, v1 = q.source.maxY() / side;
        const Rect& r = q.place;
        // Corners run from bottom left round to top left. Page rows count downwards while the
        // label's y points up, so the bottom corners take v1, the larger value.
        Vertex corners[4] = {{transform.apply({r.minX(), r.minY()}), {u0, v1}, color},
                             {transform.apply({r.maxX(), r.minY()}), {u1, v1}, color},
                             {transform.apply({r.maxX(), r.maxY()}), {u1, v0}, color},
                             {transform.apply({r.minX(), r.maxY()}), {u0, v0}, color}};
        list.addQuad(q.page, BlendFunc::alphaPremultiplied(), corners);
    }
}
