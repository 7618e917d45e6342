#include "engine/scene/Label.h"

#include "engine/render/DrawList.h"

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
    setContentSize(text_.empty() ? Size{} : TextRenderer::measure(text_, style_));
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
    dirty_ = true;
}

void Label::setColor(Color3B color) {
    Node::setColor(color);
    if (style_.color == color) return;
    style_.color = color;
    dirty_ = true;
}

void Label::enableShadow(Vec2 offset, float opacity, float blur, Color3B color) {
    style_.shadow = TextShadow{offset, opacity, blur, color};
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

void Label::draw(DrawList& list, const AffineTransform& transform) {
    if (text_.empty()) return;
    if (dirty_) {
        rendered_ = TextRenderer::render(text_, style_);
        dirty_ = false;
    }
    if (!rendered_.texture) return;
    // The text colour is in the picture; parents that cascade their colour tint it further.
    Color3B tint = getParent() && getParent()->isCascadeColorEnabled() ? getParent()->getDisplayedColor()
                                                                       : Color3B::white();
    std::uint8_t a = getDisplayedOpacity();
    auto scaled = [&](std::uint8_t v) { return static_cast<std::uint8_t>(v * a / 255); };
    Color4B color{scaled(tint.r), scaled(tint.g), scaled(tint.b), a};
    Size tex = rendered_.texture->contentSize();
    Vec2 o = rendered_.textOrigin;
    float x0 = -o.x, y0 = -o.y, x1 = tex.width - o.x, y1 = tex.height - o.y;
    Vertex corners[4] = {{transform.apply({x0, y0}), {0, 1}, color},
                         {transform.apply({x1, y0}), {1, 1}, color},
                         {transform.apply({x1, y1}), {1, 0}, color},
                         {transform.apply({x0, y1}), {0, 0}, color}};
    list.addQuad(rendered_.texture, rendered_.texture->defaultBlendFunc(), corners);
}
