#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "Canvas.h"
#include "Manifest.h"

// A drawing style: paints one picture of the manifest onto its canvas.
using StyleFunction = std::function<void(Canvas&, const PictureSpec&)>;
using StyleMap = std::map<std::string, StyleFunction>;

void registerPieceStyles(StyleMap& styles);
void registerUiStyles(StyleMap& styles);
void registerEffectStyles(StyleMap& styles);
void registerProfileStyles(StyleMap& styles);
void registerShopStyles(StyleMap& styles);

// Draws the picture; false (with the reason) for an unknown style.
bool drawPicture(Canvas& canvas, const PictureSpec& pic, std::string& error);

// Colours by name: the six piece kinds ("red" .. "purple"), a few named tones, or "#rrggbb".
Rgb namedColor(const std::string& name, Rgb fallback = {1, 1, 1});
Rgb paramColor(const PictureSpec& pic, const std::string& key, Rgb fallback);

// Small pictures shared by many styles, drawn centred at (cx, cy) within size x size.
void drawIcon(Canvas& c, const std::string& icon, double cx, double cy, double size);

// The king characters, drawn in a 112 x 104 box (the full piece) at the current transform.
void drawKingHalf(Canvas& c, const std::string& king, Rgb body);
void drawKingFull(Canvas& c, const std::string& king, Rgb body, double x, double y, double scale);
// An accessory worn by a king drawn by drawKingFull with the same box.
void drawAccessory(Canvas& c, const std::string& accessory, double x, double y, double scale);

// Deterministic noise for effects: the same name and frame always give the same picture.
class Random {
public:
    explicit Random(const std::string& seed, int salt = 0);
    double next();  // 0 .. 1
    double range(double a, double b) { return a + (b - a) * next(); }

private:
    uint32_t state_;
};
