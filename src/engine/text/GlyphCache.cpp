/*
 * Lays text out as textured quads, rasterising a glyph just the first time a face needs it.
 * layOut() turns the style and scale into whole-pixel size, outline and blur, finds the matching
 * face, measures the lines, then walks the code points with a pen and asks glyph() for each
 * picture. glyph() renders the fill, and the outline and blurred shadow where the face has them,
 * trims them and puts them in the atlas. The fonts are shared with other users, so an outline is
 * set on them just for short scopes and must be back at 0 when fills and advances are read.
 */
#include "engine/text/GlyphCache.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/platform/Log.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/FontOutlineScope.h"
#include "engine/text/TextMask.h"

namespace {

// Made with every new face, so counters and clocks never rasterise while they count.
constexpr const char* kPrewarmed = "0123456789,.:+-%/";
// Must stay in ascending order, since quantisedScale() takes the first step that is large enough.
constexpr float kScaleSteps[] = {0.5f, 0.75f, 1, 1.25f, 1.5f, 2, 2.5f, 3, 4};
constexpr int kMaxPixelSize = 400;

// Decodes UTF-8, where the lead byte gives the length and each following byte adds six bits. The
// bytes C3 A9 give 3 from the lead, then 3 * 64 + 41 = 233, which is U+00E9.
std::vector<char32_t> codePoints(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        // The second test also keeps a sequence cut off at the end of the text from being read
        // past its end; its bytes are replaced one by one.
        if (length == 0 || i + length > text.size()) {
            out.push_back(0xfffd);  // a stray byte: the replacement character
            ++i;
            continue;
        }
        char32_t c = length == 1 ? lead : lead & (0x7f >> length);
        for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        out.push_back(c);
        i += length;
    }
    return out;
}

TextMask glyphMask(TTF_Font* font, char32_t c) {
    SDL_Surface* surface = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(c), SDL_Color{255, 255, 255, 255});
    if (!surface) return {};
    TextMask mask = TextMask::fromSurface(surface);
    SDL_FreeSurface(surface);
    return mask;
}

int lineWidth(TTF_Font* font, const std::string& line) {
    int w = 0, h = 0;
    if (line.empty() || TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) return 0;
    return w;
}

} // namespace

GlyphCache& GlyphCache::getInstance() {
    static GlyphCache instance;
    return instance;
}

float GlyphCache::quantisedScale(float wanted) {
    // Written as a negation so that NaN gives 0 as well as zero and negative scales.
    if (!(wanted > 0)) return 0;
    // The small tolerance keeps rounding noise from costing a larger size: 1.0005 still gives 1,
    // while 1.1 gives 1.25. Anything above the last step gets the last step.
    for (float step : kScaleSteps)
        if (step >= wanted * 0.999f) return step;
    return kScaleSteps[std::size(kScaleSteps) - 1];
}

void GlyphCache::clear() {
    // References to faces and glyphs end here, so this must not run during a layout. The count of
    // rasterised glyphs is not reset.
    faces_.clear();
    atlas_.clear();
}

GlyphCache::Face& GlyphCache::face(const std::string& fontName, int pixelSize, int outline, int blur) {
    // Keyed by the resolved file, so two names that fall back to the same font share one face.
    FaceKey key{FontLibrary::getInstance().resolve(fontName), pixelSize, outline, blur};
    auto found = faces_.find(key);
    if (found != faces_.end()) return found->second;
    // A std::map never moves its elements, so the returned reference survives later faces being
    // added.
    Face& made = faces_[key];
    made.fontName = fontName;
    made.pixelSize = pixelSize;
    made.outline = outline;
    made.blur = blur;
    for (char32_t c : codePoints(kPrewarmed)) glyph(made, c);
    return made;
}

const GlyphCache::Glyph& GlyphCache::glyph(Face& face, char32_t c) {
    if (auto found = face.glyphs.find(c); found != face.glyphs.end()) return found->second;
    // The entry is stored before rendering, so a character without a picture is remembered as well
    // and not tried again.
    Glyph& g = face.glyphs[c];
    TTF_Font* font = FontLibrary::getInstance().font(face.fontName, static_cast<float>(face.pixelSize));
    if (!font) return g;
    ++rasterised_;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    // Read while the font has no outline, so the advance is that of the bare glyph; layOut() makes
    // room for the outline itself.
    TTF_GlyphMetrics32(font, static_cast<Uint32>(c), &minX, &maxX, &minY, &maxY, &g.advance);
    // SDL_ttf draws a glyph from the pen position, or from its left edge when it reaches before it;
    // its top row is the line's top.
    TextMask fill = glyphMask(font, c);
    // The pen's column inside the rendered mask. With minX = -3 the pen is at column 3, so a
    // picture trimmed by dx = 0 is placed 3 pixels left of the pen.
    int penX = std::max(0, -minX);
    int dx = 0, dy = 0;
    TextMask part = fill.trimmed(dx, dy);
    g.fill = {atlas_.add(part), dx - penX, dy};
    TextMask silhouette = fill;
    int silhouetteLeft = -penX, silhouetteTop = 0;
    if (face.outline > 0) {
        FontOutlineScope scope(font, face.outline);
        // If the fill is 10 pixels wide and this is 14, the silhouette starts (14 - 10) / 2 = 2
        // pixels further left than the fill.
        TextMask outline = glyphMask(font, c);
        // The outline reaches as far beyond the fill on every side.
        silhouetteLeft = -penX - (outline.width - fill.width) / 2;
        silhouetteTop = -(outline.height - fill.height) / 2;
        part = outline.trimmed(dx, dy);
        g.outline = {atlas_.add(part), silhouetteLeft + dx, silhouetteTop + dy};
        silhouette = std::move(outline);
    }
    if (face.blur > 0) {
        // blurred() grows the mask by twice the radius on every side, so the picture's origin
        // moves back by the same amount.
        part = silhouette.blurred(face.blur).trimmed(dx, dy);
        g.shadow = {atlas_.add(part), silhouetteLeft - 2 * face.blur + dx, silhouetteTop - 2 * face.blur + dy};
    } else {
        // A sharp shadow has the shape of the outline or fill, so it shares that region and takes
        // no more atlas space.
        g.shadow = face.outline > 0 ? g.outline : g.fill;
    }
    return g;
}

GlyphLayout GlyphCache::layOut(const std::string& utf8, const TextStyle& style, float scale, float boxWidth) {
    GlyphLayout layout;
    layout.scale = scale;
    if (utf8.empty() || !(scale > 0)) return layout;
    int pixelSize = std::clamp(static_cast<int>(std::lround(style.fontSize * scale)), 1, kMaxPixelSize);
    int outline = TextRenderer::outlinePixels(style, scale);
    int blur = TextRenderer::shadowBlurRadius(style, scale);
    TTF_Font* font = FontLibrary::getInstance().font(style.fontName, static_cast<float>(pixelSize));
    // Leaving before face() is called avoids filling a face with blank glyphs when no font can be
    // opened.
    if (!font) return layout;
    Face& f = face(style.fontName, pixelSize, outline, blur);
    // Points per pixel of this size (the font size is whole pixels).
    float unit = style.fontSize / static_cast<float>(pixelSize);

    // split() returns at least one line, which the height and the max_element below depend on.
    std::vector<std::string> lines = TextRenderer::split(utf8, '\n');
    std::vector<int> widths;
    int lineSkip = 0, height = 0;
    {
        // Widths and height include the outline on both sides. The scope has to close before
        // glyph() runs below, because fills are rendered from this same font.
        FontOutlineScope scope(font, outline);
        for (const auto& line : lines) widths.push_back(lineWidth(font, line));
        lineSkip = TTF_FontLineSkip(font);
        height = TTF_FontHeight(font) + static_cast<int>(lines.size() - 1) * lineSkip;
    }
    int box = boxWidth > 0 ? static_cast<int>(std::lround(boxWidth / unit))
                           : *std::max_element(widths.begin(), widths.end());

    // Quads are gathered per layer, indexed by the enum's order, so that one glyph's shadow cannot
    // cover the fill of the glyph before it.
    std::vector<GlyphQuad> layers[3];
    auto emit = [&](const Picture& p, int penX, int lineTop, GlyphQuad::Layer layer, Vec2 shift) {
        if (!p.region.page) return;
        float x = (penX + p.left) * unit, top = (lineTop + p.top) * unit;
        float w = p.region.width * unit, h = p.region.height * unit;
        GlyphQuad q;
        q.page = p.region.page;
        q.source = Rect(static_cast<float>(p.region.x), static_cast<float>(p.region.y),
                        static_cast<float>(p.region.width), static_cast<float>(p.region.height));
        // Turns rows counted from the top into y up. With unit 1, height 40, top 10 and h 12, the
        // quad's lower edge is at 40 - 10 - 12 = 18. The shift is already in points and is not
        // multiplied by unit.
        q.place = Rect(x + shift.x, height * unit - top - h + shift.y, w, h);
        q.layer = layer;
        layers[layer].push_back(std::move(q));
    };
    Vec2 shadowShift = style.shadow ? style.shadow->offset : Vec2();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // For a box of 100 and a line of 60, centring starts at 20 and right alignment at 40. A
        // line wider than the box gives a negative start when it is centred or right-aligned.
        int left = style.alignment == TextAlignment::Left     ? 0
                   : style.alignment == TextAlignment::Center ? (box - widths[i]) / 2
                                                              : box - widths[i];
        // The measured width holds an outline on each side, so the pen starts one outline in from
        // the left and the top.
        int pen = left + outline, top = static_cast<int>(i) * lineSkip + outline;
        // Reset for each line so that no kerning is applied across a line break.
        char32_t previous = 0;
        for (char32_t c : codePoints(lines[i])) {
            if (previous) pen += TTF_GetFontKerningSizeGlyphs32(font, previous, c);
            const Glyph& g = glyph(f, c);
            if (style.shadow) emit(g.shadow, pen, top, GlyphQuad::Shadow, shadowShift);
            if (outline > 0) emit(g.outline, pen, top, GlyphQuad::Outline, {});
            emit(g.fill, pen, top, GlyphQuad::Fill, {});
            pen += g.advance;
            previous = c;
        }
    }
    for (auto& layer : layers)
        layout.quads.insert(layout.quads.end(), std::make_move_iterator(layer.begin()), std::make_move_iterator(layer.end()));
    return layout;
}
