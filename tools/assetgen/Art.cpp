/*
 * Turns a picture's style name into a drawing call and supplies the colours and repeatable random
 * numbers that styles draw with. The style table is filled on the first drawPicture call and kept
 * for the rest of the run.
 */
#include "Art.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

const StyleMap& allStyles() {
    static const StyleMap styles = [] {
        StyleMap m;
        registerPieceStyles(m);
        registerUiStyles(m);
        registerEffectStyles(m);
        registerProfileStyles(m);
        registerShopStyles(m);
        return m;
    }();
    return styles;
}

}  // namespace

bool drawPicture(Canvas& canvas, const PictureSpec& pic, std::string& error) {
    const auto& styles = allStyles();
    auto it = styles.find(pic.style);
    if (it == styles.end()) {
        error = "unknown style \"" + pic.style + "\"";
        return false;
    }
    // "box=x,y,w,h" draws the style into that part of the picture only (a title on a large
    // overlay that the game places by its corner).
    const std::string box = pic.param("box");
    double bx, by, bw, bh;
    // The count of 4 is tested before bw and bh are read, as a failed scan leaves them unset.
    // Sizes under 1 would truncate to an empty canvas; such a box falls through to a full-size
    // drawing.
    if (!box.empty() && std::sscanf(box.c_str(), "%lf,%lf,%lf,%lf", &bx, &by, &bw, &bh) == 4 && bw >= 1 && bh >= 1) {
        Canvas part(static_cast<int>(bw), static_cast<int>(bh));
        it->second(part, pic);
        cairo_surface_flush(part.surface());
        // The style has drawn from 0, 0 at the box's own size; the offset is applied only here.
        cairo_set_source_surface(canvas.cr(), part.surface(), bx, by);
        cairo_paint(canvas.cr());
        return true;
    }
    it->second(canvas, pic);
    return true;
}

Rgb namedColor(const std::string& name, Rgb fallback) {
    static const std::map<std::string, Rgb> named = {
        {"red", rgb(236, 58, 72)},      {"green", rgb(140, 206, 40)},   {"blue", rgb(36, 166, 238)},
        {"yellow", rgb(252, 200, 52)},  {"gray", rgb(146, 152, 168)},   {"purple", rgb(168, 74, 226)},
        {"orange", rgb(250, 140, 30)},  {"pink", rgb(255, 130, 170)},   {"brown", rgb(140, 84, 40)},
        {"wood", rgb(196, 128, 64)},    {"cream", rgb(255, 246, 222)},  {"white", rgb(255, 255, 255)},
        {"black", rgb(30, 24, 30)},     {"gold", rgb(255, 204, 40)},    {"silver", rgb(200, 208, 220)},
        {"bronze", rgb(206, 128, 70)},  {"sky", rgb(120, 200, 250)},    {"navy", rgb(40, 50, 110)},
        {"mint", rgb(80, 220, 180)},    {"kakao", rgb(254, 229, 0)},    {"darkbrown", rgb(60, 34, 20)},
        {"cyan", rgb(60, 220, 250)},    {"violet", rgb(195, 0, 255)},   {"lime", rgb(180, 246, 4)},
    };
    auto it = named.find(name);
    if (it != named.end()) return it->second;
    if (name.size() == 7 && name[0] == '#') {
        // "#ff8000" parses to 0xff8000, which splits into 255, 128 and 0.
        const long v = std::strtol(name.c_str() + 1, nullptr, 16);
        return rgb((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
    }
    return fallback;
}

Rgb paramColor(const PictureSpec& pic, const std::string& key, Rgb fallback) {
    auto it = pic.params.find(key);
    return it == pic.params.end() ? fallback : namedColor(it->second, fallback);
}

Random::Random(const std::string& seed, int salt) : state_(2166136261u ^ static_cast<uint32_t>(salt * 7919)) {
    for (unsigned char ch : seed) state_ = (state_ ^ ch) * 16777619u;
    // Shifts and xors can never leave zero, so a zero state would make next() return 0 for ever.
    if (state_ == 0) state_ = 1;
}

double Random::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The low 24 bits over 2 to the 24th give 0 up to but not including 1. State 1 steps to
    // 270369, which returns about 0.016.
    return (state_ & 0xffffff) / double(0x1000000);
}
