// My room, the wardrobe shops and the settings board: boards whose white numbers stand on
// sunken plates, the caps laid over the power gauges, and the price tags of the shop rows.
#include <cmath>
#include <cstdio>

#include "Art.h"

namespace {

// Sunken plates at fixed places, "plates=x@y@w@h[@icon];..." (pixels): what the game writes in
// white on a cream board stands on one; an icon sits at a plate's right end.
void drawPlates(Canvas& c, const PictureSpec& s) {
    const Rgb col = paramColor(s, "platecolor", rgb(112, 52, 92));
    const std::string all = s.param("plates");
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        double x, y, w, h;
        char icon[32] = "";
        const int n = std::sscanf(all.substr(start, end - start).c_str(), "%lf@%lf@%lf@%lf@%31[a-z]", &x, &y, &w, &h, icon);
        start = end + 1;
        if (n < 4 || w < 1 || h < 1) continue;
        pathRoundRect(c.cr(), x, y, w, h, std::min(h / 2, 16.0));
        c.fillVertical(darker(col, 0.15), lighter(col, 0.1), y, y + h, 0.92);
        c.strokePath(darker(col, 0.45), 2.5);
        if (n == 5) drawIcon(c, icon, x + w - h * 0.5, y + h / 2, h * 0.7);
    }
}

// A panel (its ribbon, body and captions) with plates on it.
void platedPanelStyle(Canvas& c, const PictureSpec& s) {
    PictureSpec panel = s;
    panel.style = "panel";
    panel.params.erase("box");  // already drawn into its part
    std::string error;
    drawPicture(c, panel, error);
    drawPlates(c, s);
}

// What the game lays over a gauge: a frame round the bar ("bar=x,y,w,h"), a disc with the icon
// at its end ("badge=x,y,r", in `color`) and a dark disc a white number stands on ("plate=x,y,r").
void gaugeCapStyle(Canvas& c, const PictureSpec& s) {
    cairo_t* cr = c.cr();
    const Rgb col = paramColor(s, "color", rgb(240, 160, 40));
    double x, y, w, h, r;
    if (std::sscanf(s.param("bar").c_str(), "%lf,%lf,%lf,%lf", &x, &y, &w, &h) == 4) {
        pathRoundRect(cr, x - 2, y - 2, w + 4, h + 4, (h + 4) / 2);
        c.strokePath(darker(col, 0.55), 3.5);
    }
    if (std::sscanf(s.param("plate").c_str(), "%lf,%lf,%lf", &x, &y, &r) == 3) {
        pathEllipse(cr, x, y, r, r);
        c.fillRadial(rgb(150, 70, 120), rgb(96, 40, 80), x, y - r * 0.3, r * 1.3);
        c.strokePath(namedColor("gold"), 4);
    }
    if (std::sscanf(s.param("badge").c_str(), "%lf,%lf,%lf", &x, &y, &r) == 3) {
        pathEllipse(cr, x, y, r, r);
        c.fillVertical(lighter(col, 0.35), darker(col, 0.1), y - r, y + r);
        c.strokePath(darker(col, 0.6), 3);
        drawIcon(c, s.param("icon", "star"), x, y, r * 1.4);
    }
}

// The tag a shop row's price stands on: a dark pill with the currency icon at its left end.
void priceTagStyle(Canvas& c, const PictureSpec& s) {
    const double w = c.width(), h = c.height();
    pathRoundRect(c.cr(), 1, 1, w - 2, h - 2, (h - 2) / 2);
    c.fillVertical(rgb(120, 70, 40), rgb(88, 48, 26), 0, h);
    c.strokePath(rgb(60, 30, 14), 2);
    drawIcon(c, s.param("icon", "honey"), h / 2, h / 2, h * 0.9);
}

}  // namespace

void registerShopStyles(StyleMap& m) {
    m["platedpanel"] = platedPanelStyle;
    m["gaugecap"] = gaugeCapStyle;
    m["pricetag"] = priceTagStyle;
}
