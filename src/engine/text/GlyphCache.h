#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextRenderer.h"

// One glyph picture of a laid-out text: where it is in its atlas page and where it goes.
struct GlyphQuad {
    enum Layer { Shadow, Outline, Fill };
    RefPtr<Texture2D> page;
    Rect source;  // in the page's pixels, top-left origin
    Rect place;   // in points, y up, from the lower-left corner of the text's box
    Layer layer = Fill;
};

// A text as glyph quads: all shadows first, then all outlines, then all fills.
struct GlyphLayout {
    std::vector<GlyphQuad> quads;
    float scale = 0;  // pixels per point the glyphs were made for
};

// Glyph pictures per font, pixel size, outline width and shadow blur, made once and kept in a
// shared atlas, so a label whose text changes (a counter, a clock) lays out quads of pictures
// it already has instead of rasterising anything. Colours are vertex colours; they are not part
// of the key. Works without a window (SDL_ttf). Main thread only.
class GlyphCache {
public:
    static GlyphCache& getInstance();

    // Lines by "\n", each aligned as style.alignment says inside a box `boxWidth` points wide (the
    // widest line when 0), with glyphs made for `scale` pixels per point (use quantisedScale).
    GlyphLayout layOut(const std::string& utf8, const TextStyle& style, float scale, float boxWidth = 0);

    // The pixels-per-point step at or above `wanted` (a few steps from 0.5 to 4), so a label that
    // is scaled by an action reuses the glyphs of a handful of sizes. 0 for nothing to draw.
    static float quantisedScale(float wanted);

    // Window pixels per point, set by the window backend; labels multiply it into their scale
    // (never below 1, so a frame drawn again at one pixel per point stays crisp).
    void setPixelsPerPoint(float scale) { pixelsPerPoint_ = scale > 0 ? scale : 1; }
    float pixelsPerPoint() const { return pixelsPerPoint_; }

    // Glyph pictures made so far (each glyph once per font, size, outline and blur).
    std::size_t rasterisedGlyphs() const { return rasterised_; }
    std::size_t pageCount() const { return atlas_.pageCount(); }
    // Forgets every glyph (labels keep the pages they hold until they lay out again).
    void clear();

private:
    GlyphCache() = default;

    struct Picture {
        AtlasRegion region;
        int left = 0, top = 0;  // pixels from the pen position and the line's top
    };
    struct Glyph {
        int advance = 0;
        Picture fill, outline, shadow;
    };
    struct Face {
        std::string fontName;
        int pixelSize = 0, outline = 0, blur = 0;
        std::unordered_map<char32_t, Glyph> glyphs;
    };
    using FaceKey = std::tuple<std::string, int, int, int>;  // font file, pixel size, outline, blur

    Face& face(const std::string& fontName, int pixelSize, int outline, int blur);
    const Glyph& glyph(Face& face, char32_t c);

    std::map<FaceKey, Face> faces_;
    GlyphAtlas atlas_;
    std::size_t rasterised_ = 0;
    float pixelsPerPoint_ = 1;
};
