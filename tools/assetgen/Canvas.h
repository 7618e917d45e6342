#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    double r = 1, g = 1, b = 1;
};

Rgb rgb(int r, int g, int b);
Rgb mix(Rgb a, Rgb b, double t);
Rgb lighter(Rgb c, double t);  // towards white
Rgb darker(Rgb c, double t);   // towards black

// Text placement: centred in a box, wrapped to its width and shrunk until it fits.
struct TextStyle {
    double size = 24;
    bool bold = true;
    Rgb fill = {1, 1, 1};
    Rgb outline = {0, 0, 0};
    double outlineWidth = 0;  // 0: no outline
    double alpha = 1;
};

// One picture being drawn: an ARGB cairo surface with the drawing helpers every style uses.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void setColor(Rgb c, double alpha = 1);
    // Fills the current path with a vertical gradient between y0 and y1, keeping the path.
    void fillVertical(Rgb top, Rgb bottom, double y0, double y1, double alpha = 1);
    // Fills the current path with a radial gradient around (cx, cy), keeping the path.
    void fillRadial(Rgb inner, Rgb outer, double cx, double cy, double radius, double alpha = 1,
                    double outerAlpha = -1);
    void strokePath(Rgb c, double width, double alpha = 1);  // strokes and clears the path

    void text(const std::string& utf8, double x, double y, double boxWidth, double boxHeight,
              const TextStyle& style);

    // Premultiplied RGBA, rows top to bottom.
    std::vector<uint8_t> rgba() const;
    bool writePng(const std::string& path) const;
    std::string pngBytes() const;

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
    int width_, height_;
};

// Path builders (they only add to the current path).
void pathRoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void pathStar(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double turn = 0);
void pathHeart(cairo_t* cr, double cx, double cy, double size);
void pathDiamond(cairo_t* cr, double cx, double cy, double w, double h);
void pathEllipse(cairo_t* cr, double cx, double cy, double rx, double ry);

// A soft round glow of the colour: opaque at the centre, transparent at the radius.
void drawGlow(Canvas& c, double cx, double cy, double radius, Rgb color, double alpha = 1);
