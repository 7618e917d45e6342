#pragma once

#include <string>

#include "engine/scene/Node.h"
#include "engine/text/GlyphCache.h"
#include "engine/text/TextRenderer.h"

// A line (or lines, with "\n") of TTF text. The content size is the measured text, known as
// soon as the text or font changes, also without a window. It is drawn as quads of glyph pictures
// from the GlyphCache, made for the size the label is shown at, so changing the text costs no
// rasterising once its characters have been seen. With a wrap width the text breaks into lines
// no wider than it (the content is then that wide). The label's colour is the text colour;
// opacity and cascading parents tint it.
class Label : public Node {
public:
    static RefPtr<Label> create(const std::string& text, const std::string& fontName, float fontSize);
    static RefPtr<Label> create(const std::string& text, const std::string& fontName, float fontSize,
                                TextAlignment alignment);
    Label();

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return style_.fontName; }
    void setFontSize(float size);
    float getFontSize() const { return style_.fontSize; }
    void setHorizontalAlignment(TextAlignment alignment);
    TextAlignment getHorizontalAlignment() const { return style_.alignment; }
    // Points; 0 (the default) never wraps.
    void setWrapWidth(float width);
    float getWrapWidth() const { return wrapWidth_; }
    // The text as drawn: with the line breaks the wrap width put in.
    const std::string& getDisplayedString() const { return shown_; }

    void setColor(Color3B color) override;
    // Shadow: offset in points (y up), opacity 0..1, blur in points.
    void enableShadow(Vec2 offset, float opacity, float blur = 0, Color3B color = Color3B::black());
    void disableShadow();
    void enableStroke(Color3B color, float width);
    void disableStroke();
    const TextStyle& getTextStyle() const { return style_; }

    void draw(DrawList& list, const AffineTransform& transform) override;

private:
    void changed();
    Color4B layerColor(GlyphQuad::Layer layer, Color3B tint, std::uint8_t opacity) const;

    std::string text_;
    std::string shown_;
    TextStyle style_;
    float wrapWidth_ = 0;
    GlyphLayout glyphs_;
    bool dirty_ = true;
};
