#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture2D.h"

struct TextShadow {
    Vec2 offset{2, -2};       // points, y up
    float opacity = 0.5f;     // 0..1
    float blur = 0;           // points of softening
    Color3B color = Color3B::black();
};

struct TextOutline {
    Color3B color = Color3B::black();
    float width = 1;          // points
};

enum class TextAlignment { Left, Center, Right };

struct TextStyle {
    std::string fontName;     // resolved by FontLibrary; "" is the system font
    float fontSize = 12;      // points
    Color3B color = Color3B::white();
    std::optional<TextShadow> shadow;
    std::optional<TextOutline> outline;
    TextAlignment alignment = TextAlignment::Left;  // of the lines of a text with "\n"
};

// A rasterised text. The texture holds the text plus room for its shadow and outline;
// textSize is the size of the text itself (what a label takes as its content size) and
// textOrigin the lower-left corner of the text inside the texture, in pixels, y up.
// Pixels are premultiplied.
struct RenderedText {
    RefPtr<Texture2D> texture;
    Size textSize;
    Vec2 textOrigin;
};

// Measures and rasterises UTF-8 text with SDL2_ttf; works without a window. A text of several
// lines ("\n") is as wide as its widest line and one line skip high per line.
class TextRenderer {
public:
    static Size measure(const std::string& utf8, const std::string& fontName, float fontSize);
    // The outline widens the text; colours and shadow do not change the size.
    static Size measure(const std::string& utf8, const TextStyle& style);
    // An empty text or a font that cannot be opened gives a null texture (and a zero size); a
    // text too large for a texture gives a null texture with its size, and a log line.
    static RenderedText render(const std::string& utf8, const TextStyle& style);

    // The text broken into lines ("\n") no wider than `width` points: at spaces, and inside a
    // word (Korean has no other break) only when the word alone is too wide. Existing line breaks
    // stay. A width of 0 or less leaves the text as it is.
    static std::string wrap(const std::string& utf8, const std::string& fontName, float fontSize, float width);

    // The parts between separators (an empty text is one empty part).
    static std::vector<std::string> split(const std::string& text, char separator);

    // The outline's width and the shadow's blur radius (each of two box passes) in pixels, for text
    // drawn at `scale` pixels per point.
    static int outlinePixels(const TextStyle& style, float scale = 1);
    static int shadowBlurRadius(const TextStyle& style, float scale = 1);
};
