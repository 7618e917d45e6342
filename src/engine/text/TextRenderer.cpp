#include "engine/text/TextRenderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/platform/Log.h"
#include "engine/render/Image.h"
#include "engine/text/FontLibrary.h"

namespace {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

// Sets the font's outline for the lifetime of the object; the fonts are shared.
class OutlineScope {
public:
    OutlineScope(TTF_Font* font, int width) : font_(font) { TTF_SetFontOutline(font_, width); }
    ~OutlineScope() { TTF_SetFontOutline(font_, 0); }
    OutlineScope(const OutlineScope&) = delete;
    OutlineScope& operator=(const OutlineScope&) = delete;

private:
    TTF_Font* font_;
};

int outlinePixels(const TextStyle& style) {
    return style.outline ? std::max(0, static_cast<int>(std::lround(style.outline->width))) : 0;
}

struct Layout {
    std::vector<std::string> lines;
    std::vector<int> widths;
    int width = 0, height = 0, lineSkip = 0;
};

Layout layOut(TTF_Font* font, const std::string& text) {
    Layout layout;
    layout.lines = splitLines(text);
    layout.lineSkip = TTF_FontLineSkip(font);
    for (const auto& line : layout.lines) {
        int w = 0, h = 0;
        if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) w = 0;
        layout.widths.push_back(w);
        layout.width = std::max(layout.width, w);
    }
    layout.height = TTF_FontHeight(font) + static_cast<int>(layout.lines.size() - 1) * layout.lineSkip;
    return layout;
}

// Coverage of the text (0..255) over a box of the layout's size.
struct Mask {
    int width = 0, height = 0;
    std::vector<std::uint8_t> alpha;
    std::uint8_t at(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : alpha[static_cast<std::size_t>(y) * width + x];
    }
};

Mask rasterise(TTF_Font* font, const Layout& layout, TextAlignment alignment) {
    Mask mask{layout.width, layout.height, std::vector<std::uint8_t>(std::size_t(layout.width) * layout.height)};
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        if (layout.lines[i].empty() || layout.widths[i] == 0) continue;
        SDL_Surface* line = TTF_RenderUTF8_Blended(font, layout.lines[i].c_str(), SDL_Color{255, 255, 255, 255});
        if (!line) {
            Log::warning("text: cannot render a line: %s", TTF_GetError());
            continue;
        }
        int left = alignment == TextAlignment::Left     ? 0
                   : alignment == TextAlignment::Center ? (layout.width - layout.widths[i]) / 2
                                                        : layout.width - layout.widths[i];
        int top = static_cast<int>(i) * layout.lineSkip;
        SDL_LockSurface(line);
        for (int y = 0; y < line->h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(line->pixels) +
                                                                     static_cast<std::size_t>(y) * line->pitch);
            for (int x = 0; x < line->w; ++x) {
                int mx = left + x, my = top + y;
                if (mx < 0 || my < 0 || mx >= mask.width || my >= mask.height) continue;
                std::uint8_t a = static_cast<std::uint8_t>(row[x] >> 24);  // ARGB8888
                auto& cell = mask.alpha[static_cast<std::size_t>(my) * mask.width + mx];
                cell = std::max(cell, a);
            }
        }
        SDL_UnlockSurface(line);
        SDL_FreeSurface(line);
    }
    return mask;
}

// Softens a mask with two box passes of the given radius; the result is larger by twice the
// radius on every side, so the softened edge is not cut off.
Mask blurred(const Mask& source, int radius) {
    if (radius <= 0) return source;
    int grow = 2 * radius;
    Mask mask{source.width + 2 * grow, source.height + 2 * grow, {}};
    mask.alpha.resize(std::size_t(mask.width) * mask.height);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            mask.alpha[std::size_t(y + grow) * mask.width + x + grow] = source.at(x, y);
    std::vector<std::uint8_t> temp(mask.alpha.size());
    const int taps = 2 * radius + 1;
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x) {
                int sum = 0;
                for (int k = -radius; k <= radius; ++k) sum += mask.at(x + k, y);
                temp[std::size_t(y) * mask.width + x] = static_cast<std::uint8_t>(sum / taps);
            }
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x) {
                int sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    int yy = y + k;
                    if (yy >= 0 && yy < mask.height) sum += temp[std::size_t(yy) * mask.width + x];
                }
                mask.alpha[std::size_t(y) * mask.width + x] = static_cast<std::uint8_t>(sum / taps);
            }
    }
    return mask;
}

// A premultiplied RGBA canvas that layers are painted onto from the back to the front.
struct Canvas {
    int width, height;
    std::vector<std::uint8_t> rgba;
    Canvas(int w, int h) : width(w), height(h), rgba(std::size_t(w) * h * 4) {}

    void paint(const Mask& mask, int left, int top, Color3B color, float opacity) {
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
    OutlineScope outline(font, outlinePixels(style));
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
    Mask outlineMask;
    if (stroke > 0) {
        OutlineScope outline(font, stroke);
        outer = layOut(font, utf8);
        outlineMask = rasterise(font, outer, style.alignment);
    }
    Layout inner = layOut(font, utf8);
    Mask fill = rasterise(font, inner, style.alignment);
    if (stroke == 0) outer = inner;
    if (outer.width <= 0 || outer.height <= 0) return result;
    if (outer.width > Image::maxDimension || outer.height > Image::maxDimension) {
        Log::warning("text: %dx%d pixels is too large to draw (%zu bytes of text)", outer.width, outer.height,
                     utf8.size());
        result.textSize = {static_cast<float>(outer.width), static_cast<float>(outer.height)};
        return result;
    }

    // Room around the text for the shadow, which falls offset (y up) and softened.
    // Two box passes of passRadius spread the shadow by twice that radius.
    int padLeft = 0, padRight = 0, padTop = 0, padBottom = 0, shadowX = 0, shadowY = 0, passRadius = 0, blur = 0;
    if (style.shadow) {
        shadowX = static_cast<int>(std::lround(style.shadow->offset.x));
        shadowY = static_cast<int>(std::lround(-style.shadow->offset.y));  // rows grow downwards
        passRadius = style.shadow->blur > 0 ? std::max(1, static_cast<int>(std::ceil(style.shadow->blur / 2))) : 0;
        blur = 2 * passRadius;
        padLeft = std::max(0, blur - shadowX);
        padRight = std::max(0, blur + shadowX);
        padTop = std::max(0, blur - shadowY);
        padBottom = std::max(0, blur + shadowY);
    }
    Canvas canvas(outer.width + padLeft + padRight, outer.height + padTop + padBottom);
    // The fill sits inside the outline, which reaches stroke pixels beyond it on every side.
    int fillLeft = padLeft + (outer.width - inner.width) / 2, fillTop = padTop + (outer.height - inner.height) / 2;
    if (style.shadow) {
        Mask silhouette = stroke > 0 ? outlineMask : fill;
        Mask shadow = blurred(silhouette, passRadius);
        int left = (stroke > 0 ? padLeft : fillLeft) + shadowX - blur;
        int top = (stroke > 0 ? padTop : fillTop) + shadowY - blur;
        canvas.paint(shadow, left, top, style.shadow->color, std::clamp(style.shadow->opacity, 0.0f, 1.0f));
    }
    if (stroke > 0) canvas.paint(outlineMask, padLeft, padTop, style.outline->color, 1);
    canvas.paint(fill, fillLeft, fillTop, style.color, 1);

    result.texture = Texture2D::createWithPixels(canvas.width, canvas.height, std::move(canvas.rgba), true,
                                                 "text:" + utf8.substr(0, 32));
    result.textSize = {static_cast<float>(outer.width), static_cast<float>(outer.height)};
    result.textOrigin = {static_cast<float>(padLeft), static_cast<float>(padBottom)};
    return result;
}
