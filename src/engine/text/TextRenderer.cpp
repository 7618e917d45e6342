/*
 * Measures, wraps and paints whole texts with SDL_ttf, and turns style lengths into pixels for the
 * glyph cache as well. render() lays the text out once with the outline and once without,
 * rasterises each into a mask, then paints shadow, outline and fill onto one canvas that becomes a
 * texture. measure() uses the same layout, so its size agrees with the textSize that render()
 * reports. The outline is state on a shared font, so each step depends on whether a
 * FontOutlineScope is open around it.
 */
#include "engine/text/TextRenderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/platform/Log.h"
#include "engine/render/Image.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/FontOutlineScope.h"
#include "engine/text/TextMask.h"

namespace {

// Sizes are in pixels and include whatever outline was set on the font when they were measured;
// widths runs parallel to lines.
struct Layout {
    std::vector<std::string> lines;
    std::vector<int> widths;
    int width = 0, height = 0, lineSkip = 0;
};

Layout layOut(TTF_Font* font, const std::string& text) {
    Layout layout;
    layout.lines = TextRenderer::split(text, '\n');
    layout.lineSkip = TTF_FontLineSkip(font);
    for (const auto& line : layout.lines) {
        int w = 0, h = 0;
        // A line that cannot be measured counts as width 0, and rasterise() then skips it while
        // keeping its row.
        if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) w = 0;
        layout.widths.push_back(w);
        layout.width = std::max(layout.width, w);
    }
    // The last line takes the full font height and the others one line skip each: three lines with
    // height 20 and skip 24 need 20 + 2 * 24 = 68. There is at least one line, so the subtraction
    // cannot wrap.
    layout.height = TTF_FontHeight(font) + static_cast<int>(layout.lines.size() - 1) * layout.lineSkip;
    return layout;
}

// The font must have the same outline as when the layout was made, or the rendered lines will not
// match the widths used to align them.
TextMask rasterise(TTF_Font* font, const Layout& layout, TextAlignment alignment) {
    TextMask mask(layout.width, layout.height);
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        if (layout.lines[i].empty() || layout.widths[i] == 0) continue;
        SDL_Surface* line = TTF_RenderUTF8_Blended(font, layout.lines[i].c_str(), SDL_Color{255, 255, 255, 255});
        if (!line) {
            Log::warning("text: cannot render a line: %s", TTF_GetError());
            // One failed line leaves a gap and the rest of the text is still drawn.
            continue;
        }
        int left = alignment == TextAlignment::Left     ? 0
                   : alignment == TextAlignment::Center ? (layout.width - layout.widths[i]) / 2
                                                        : layout.width - layout.widths[i];
        // Line boxes overlap when the skip is less than the font height; addSurface() keeps the
        // larger coverage, so a later line does not erase the one above.
        mask.addSurface(line, left, static_cast<int>(i) * layout.lineSkip);
        SDL_FreeSurface(line);
    }
    return mask;
}

// A premultiplied RGBA canvas that layers are painted onto from the back to the front.
struct Canvas {
    int width, height;
    std::vector<std::uint8_t> rgba;
    // The pixels start at 0, which is fully transparent.
    Canvas(int w, int h) : width(w), height(h), rgba(std::size_t(w) * h * 4) {}

    // Blends the mask over what is there. Opacity has to be within 0 and 1 so that a stays within
    // 0 and 255. White at a = 128 on an empty pixel gives 128 in all four channels; over opaque
    // black it gives 128 in the colours and an alpha of 128 + 127 = 255.
    void paint(const TextMask& mask, int left, int top, Color3B color, float opacity) {
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x) {
                int cx = left + x, cy = top + y;
                if (cx < 0 || cy < 0 || cx >= width || cy >= height) continue;
                int a = static_cast<int>(std::lround(mask.at(x, y) * opacity));
                if (a == 0) continue;
                std::uint8_t* d = &rgba[(std::size_t(cy) * width + cx) * 4];
                const int src[3] = {color.r, color.g, color.b};
                for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>((src[c] * a + d[c] * (255 - a)) / 255);
                d[3] = static_cast<std::uint8_t>(a + d[3] * (255 - a) / 255);
            }
    }
};

} // namespace

// Keeps empty parts: "a\n\nb" gives "a", "" and "b", and an empty text gives one empty part.
// Callers count on the result never being an empty list.
std::vector<std::string> TextRenderer::split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

int TextRenderer::outlinePixels(const TextStyle& style, float scale) {
    // A thin outline can round away, as a width of 0.4 at scale 1 gives 0 and is then treated as
    // no outline. Negative widths give 0 too.
    return style.outline ? std::max(0, static_cast<int>(std::lround(style.outline->width * scale))) : 0;
}

int TextRenderer::shadowBlurRadius(const TextStyle& style, float scale) {
    if (!style.shadow || style.shadow->blur <= 0) return 0;
    // Half the blur for each of the two passes, rounded up: a blur of 5 at scale 1 gives radius 3,
    // which spreads 6 pixels. A positive blur keeps at least radius 1.
    return std::max(1, static_cast<int>(std::ceil(style.shadow->blur * scale / 2)));
}

Size TextRenderer::measure(const std::string& utf8, const std::string& fontName, float fontSize) {
    TextStyle style;
    style.fontName = fontName;
    style.fontSize = fontSize;
    return measure(utf8, style);
}

Size TextRenderer::measure(const std::string& utf8, const TextStyle& style) {
    if (utf8.empty()) return {};
    TTF_Font* font = FontLibrary::getInstance().font(style.fontName, style.fontSize);
    if (!font) return {};
    // The size includes the outline but not the shadow. The font is shared, so the scope puts it
    // back on return.
    FontOutlineScope outline(font, TextRenderer::outlinePixels(style));
    Layout layout = layOut(font, utf8);
    return {static_cast<float>(layout.width), static_cast<float>(layout.height)};
}

RenderedText TextRenderer::render(const std::string& utf8, const TextStyle& style) {
    RenderedText result;
    if (utf8.empty()) return result;
    TTF_Font* font = FontLibrary::getInstance().font(style.fontName, style.fontSize);
    if (!font) return result;
    int stroke = outlinePixels(style);
    Layout outer;
    TextMask outlineMask;
    if (stroke > 0) {
        // The braces matter: the outline must be off again before the inner layout and the fill
        // are made from the same font.
        FontOutlineScope outline(font, stroke);
        outer = layOut(font, utf8);
        outlineMask = rasterise(font, outer, style.alignment);
    }
    Layout inner = layOut(font, utf8);
    TextMask fill = rasterise(font, inner, style.alignment);
    // Without an outline the fill alone decides the size of the text.
    if (stroke == 0) outer = inner;
    if (outer.width <= 0 || outer.height <= 0) return result;
    if (outer.width > Image::maxDimension || outer.height > Image::maxDimension) {
        Log::warning("text: %dx%d pixels is too large to draw (%zu bytes of text)", outer.width, outer.height,
                     utf8.size());
        // The caller still learns the size of the text, though there is no texture.
        result.textSize = {static_cast<float>(outer.width), static_cast<float>(outer.height)};
        return result;
    }

    // Room around the text for the shadow, which falls offset (y up) and softened.
    // Two box passes of passRadius spread the shadow by twice that radius.
    int padLeft = 0, padRight = 0, padTop = 0, padBottom = 0, shadowX = 0, shadowY = 0, passRadius = 0, blur = 0;
    if (style.shadow) {
        shadowX = static_cast<int>(std::lround(style.shadow->offset.x));
        shadowY = static_cast<int>(std::lround(-style.shadow->offset.y));  // rows grow downwards
        passRadius = shadowBlurRadius(style);
        blur = 2 * passRadius;
        // The shadow reaches blur pixels around its shifted place, and only the part beyond the
        // text needs room. With blur 4 and shadowX 3, that is 1 pixel on the left and 7 on the
        // right; with shadowX 6 the left would be -2 and is held at 0.
        padLeft = std::max(0, blur - shadowX);
        padRight = std::max(0, blur + shadowX);
        padTop = std::max(0, blur - shadowY);
        padBottom = std::max(0, blur + shadowY);
    }
    Canvas canvas(outer.width + padLeft + padRight, outer.height + padTop + padBottom);
    // The fill sits inside the outline, which reaches stroke pixels beyond it on every side.
    int fillLeft = padLeft + (outer.width - inner.width) / 2, fillTop = padTop + (outer.height - inner.height) / 2;
    if (style.shadow) {
        // With an outline, the shadow is cast by the outlined shape, which is wider than the fill.
        const TextMask& silhouette = stroke > 0 ? outlineMask : fill;
        TextMask shadow = silhouette.blurred(passRadius);
        // The blurred mask is larger by blur on each side, so its corner moves back by that much.
        // In the case of blur 4 and shadowX 3 with an outline, this is 1 + 3 - 4 = 0, the canvas
        // edge.
        int left = (stroke > 0 ? padLeft : fillLeft) + shadowX - blur;
        int top = (stroke > 0 ? padTop : fillTop) + shadowY - blur;
        canvas.paint(shadow, left, top, style.shadow->color, std::clamp(style.shadow->opacity, 0.0f, 1.0f));
    }
    // Painted after the shadow and before the fill, because each paint covers what lies beneath
    // it.
    if (stroke > 0) canvas.paint(outlineMask, padLeft, padTop, style.outline->color, 1);
    canvas.paint(fill, fillLeft, fillTop, style.color, 1);

    result.texture = Texture2D::createWithPixels(canvas.width, canvas.height, std::move(canvas.rgba), true,
                                                 "text:" + utf8.substr(0, 32));
    // The size leaves out the room made for the shadow. The origin says where the text's
    // lower-left corner lies in the texture with y up, hence padBottom and not padTop.
    result.textSize = {static_cast<float>(outer.width), static_cast<float>(outer.height)};
    result.textOrigin = {static_cast<float>(padLeft), static_cast<float>(padBottom)};
    return result;
}

namespace {

// The UTF-8 characters of a text, each as its bytes.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // A byte that cannot start a character is taken alone, so the loop always moves on;
        // substr() shortens a character cut off at the end.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

} // namespace

// Fills each line with as many words as fit and breaks a word by characters when it is too wide
// for a line. Existing line breaks are kept. Without a width or a font the text comes back
// unchanged.
std::string TextRenderer::wrap(const std::string& utf8, const std::string& fontName, float fontSize, float width) {
    if (width <= 0 || utf8.empty()) return utf8;
    TTF_Font* font = FontLibrary::getInstance().font(fontName, fontSize);
    if (!font) return utf8;
    auto fits = [&](const std::string& s) {
        int w = 0, h = 0;
        // A string that cannot be measured counts as too wide.
        return s.empty() || (TTF_SizeUTF8(font, s.c_str(), &w, &h) == 0 && w <= width);
    };
    std::vector<std::string> lines;
    for (const std::string& paragraph : split(utf8, '\n')) {
        std::string line;
        for (const std::string& word : split(paragraph, ' ')) {
            // split() yields an empty word between two spaces, so a double space inside a line is
            // kept, while spaces at the start of a line vanish.
            std::string joined = line.empty() ? word : line + " " + word;
            if (fits(joined)) {
                line = joined;
                continue;
            }
            // The word starts a new line and is rebuilt by characters. With letters 10 wide and a
            // width of 35, "ab cdefg" gives "ab", then "cde", and "fg" stays open for the next
            // word.
            if (!line.empty()) lines.push_back(line);
            line.clear();
            for (const std::string& c : characters(word)) {
                // The first test lets a line take at least one character even when that character
                // is wider than the limit, so no empty lines are produced.
                if (!line.empty() && !fits(line + c)) {
                    lines.push_back(line);
                    line.clear();
                }
                line += c;
            }
        }
        // Added even when empty, so a blank line in the text stays a blank line.
        lines.push_back(line);
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}
