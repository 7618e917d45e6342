#pragma once

#include <string>

#include "engine/scene/Node.h"
#include "engine/text/TextRenderer.h"

// A line (or lines, with "\n") of TTF text. The content size is the measured text, known as
// soon as the text or font changes, also without a window; the picture is made when first drawn.
// The label's colour is the text colour; opacity and cascading parents tint it.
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

    std::string text_;
    TextStyle style_;
    RenderedText rendered_;
    bool dirty_ = true;
};
