// Small shared pictures: currencies, item symbols and interface marks.
#include <cmath>

#include "Art.h"

namespace {

// Draws small icons as cairo vector shapes, picked by name in drawIcon, which chooses a helper and
// its colours. The picture helpers take a centre x, y and a size s and place their points as
// fractions of s, so a picture scales as a whole; y grows downwards. They paint back to front on
// one shared context: build a path, fill it, outline it, go on. The order of calls is therefore
// the stacking order, and a path left unconsumed would join the next shape. outlineFill depends on
// fillVertical leaving the path in place for the stroke after it.
void outlineFill(Canvas& c, Rgb top, Rgb bottom, double y0, double y1, double line) {
    c.fillVertical(top, bottom, y0, y1);
    c.strokePath(darker(bottom, 0.55), line);
}

// The radii are plain lengths, not fractions, so callers multiply them by s themselves. It belongs
// after the shape it shines on, because a later opaque fill would cover it.
void gloss(Canvas& c, double cx, double cy, double rx, double ry, double alpha = 0.6) {
    pathEllipse(c.cr(), cx, cy, rx, ry);
    c.setColor({1, 1, 1}, alpha);
    cairo_fill(c.cr());
}

// The body ellipse runs from y - 0.24s to y + 0.44s and the rim from y - 0.36s to y - 0.2s. That
// overlap of 0.04s keeps a gap from showing between the two when either is moved.
void honeypot(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    pathEllipse(cr, x, y + s * 0.1, s * 0.38, s * 0.34);
    outlineFill(c, rgb(255, 214, 90), rgb(222, 140, 20), y - s * 0.25, y + s * 0.45, s * 0.05);
    pathRoundRect(cr, x - s * 0.3, y - s * 0.36, s * 0.6, s * 0.16, s * 0.06);
    outlineFill(c, rgb(190, 120, 60), rgb(140, 80, 30), y - s * 0.36, y - s * 0.2, s * 0.04);
    // honey drip over the rim
    cairo_move_to(cr, x - s * 0.28, y - s * 0.22);
    // Two sagging curves make two drips of unlike length: halfway along, the left one is at about
    // y - 0.10s and the right one at about y - 0.05s. Closing the path draws the straight top
    // edge, which lies on the rim.
    cairo_curve_to(cr, x - s * 0.2, y - s * 0.02, x - s * 0.1, y - s * 0.1, x - s * 0.04, y - s * 0.2);
    cairo_curve_to(cr, x + s * 0.05, y + s * 0.05, x + s * 0.15, y - s * 0.05, x + s * 0.28, y - s * 0.22);
    cairo_close_path(cr);
    c.setColor(rgb(255, 180, 20));
    cairo_fill(cr);
    gloss(c, x - s * 0.16, y + s * 0.02, s * 0.07, s * 0.1, 0.55);
    // The label is the Korean word for honey, so the font used for it needs Hangul. Its box is
    // 0.6s wide and centred on x, from y + 0.08s to y + 0.32s on the belly of the pot.
    c.text("꿀", x - s * 0.3, y + s * 0.08, s * 0.6, s * 0.24,
           {s * 0.13, true, rgb(140, 70, 10), {0, 0, 0}, 0, 0.8});
}

// The outline starts at the bottom tip, rises to a dip at y - 0.24s and comes back as the mirror
// image. Control points at y - 0.32s lie above the dip and give the fruit its two shoulders.
void strawberry(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, x, y + s * 0.44);
    cairo_curve_to(cr, x - s * 0.5, y + s * 0.1, x - s * 0.42, y - s * 0.32, x, y - s * 0.24);
    cairo_curve_to(cr, x + s * 0.42, y - s * 0.32, x + s * 0.5, y + s * 0.1, x, y + s * 0.44);
    cairo_close_path(cr);
    outlineFill(c, rgb(255, 90, 100), rgb(200, 20, 50), y - s * 0.3, y + s * 0.44, s * 0.05);
    // The unequal angle steps, 2.1 for x and 1.7 for y, scatter the seeds without a random source,
    // so repeated runs give the same picture. Seed 0 lands at x + 0.2s, y + 0.05s, and seed 1 at
    // about x - 0.10s, y + 0.20s.
    for (int i = 0; i < 7; ++i) {
        const double sx = x + std::cos(i * 2.1) * s * 0.2, sy = y + std::sin(i * 1.7) * s * 0.15 + s * 0.05;
        pathEllipse(cr, sx, sy, s * 0.025, s * 0.04);
        c.setColor(rgb(255, 236, 150));
        cairo_fill(cr);
    }
    // The star serves as the leaf cap and comes after the body, because it has to hide the dip
    // where the two sides of the fruit meet.
    pathStar(cr, x, y - s * 0.27, s * 0.22, s * 0.08, 5);
    outlineFill(c, rgb(120, 220, 80), rgb(40, 140, 30), y - s * 0.45, y - s * 0.1, s * 0.03);
    gloss(c, x - s * 0.18, y - s * 0.08, s * 0.06, s * 0.1, 0.5);
}

// A flat top at y - 0.36s widens to the full 0.84s at y - 0.12s, then narrows to the point at y +
// 0.42s. The facet lines below repeat the y - 0.12s level, so both must move together.
void diamond(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, x - s * 0.42, y - s * 0.12);
    cairo_line_to(cr, x - s * 0.22, y - s * 0.36);
    cairo_line_to(cr, x + s * 0.22, y - s * 0.36);
    cairo_line_to(cr, x + s * 0.42, y - s * 0.12);
    cairo_line_to(cr, x, y + s * 0.42);
    cairo_close_path(cr);
    outlineFill(c, rgb(170, 240, 255), rgb(30, 140, 230), y - s * 0.36, y + s * 0.42, s * 0.045);
    // The facets are collected in one path and stroked once. With an opacity of 0.7, separate
    // strokes would show brighter spots where the lines meet.
    cairo_move_to(cr, x - s * 0.42, y - s * 0.12);
    cairo_line_to(cr, x + s * 0.42, y - s * 0.12);
    cairo_move_to(cr, x - s * 0.16, y - s * 0.12);
    cairo_line_to(cr, x, y + s * 0.4);
    cairo_line_to(cr, x + s * 0.16, y - s * 0.12);
    c.strokePath({1, 1, 1}, s * 0.025, 0.7);
    gloss(c, x - s * 0.16, y - s * 0.24, s * 0.06, s * 0.04, 0.8);
}

// The given colour is the bottom of the gradient and also the base of the outline, while the top
// is a lighter version of it. Even a near-white star therefore gets a visible darker edge.
void star(Canvas& c, double x, double y, double s, Rgb col) {
    pathStar(c.cr(), x, y, s * 0.46, s * 0.2, 5);
    outlineFill(c, lighter(col, 0.45), col, y - s * 0.46, y + s * 0.4, s * 0.05);
    gloss(c, x - s * 0.08, y - s * 0.12, s * 0.06, s * 0.08, 0.6);
}

// A white disc of radius 0.32s over a red one of 0.42s leaves a ring 0.1s wide as the case. The
// ticks and hands then have to stay within 0.32s.
void clock(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    pathEllipse(cr, x, y, s * 0.42, s * 0.42);
    outlineFill(c, rgb(255, 120, 110), rgb(210, 40, 40), y - s * 0.42, y + s * 0.42, s * 0.05);
    pathEllipse(cr, x, y, s * 0.32, s * 0.32);
    c.setColor({1, 1, 1});
    cairo_fill(cr);
    // Twelve ticks, 30 degrees apart, run from radius 0.26s to 0.3s. With y growing downwards, i =
    // 3 gives the tick at the bottom of the dial, not the top.
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        cairo_move_to(cr, x + std::cos(a) * s * 0.26, y + std::sin(a) * s * 0.26);
        cairo_line_to(cr, x + std::cos(a) * s * 0.3, y + std::sin(a) * s * 0.3);
    }
    c.strokePath(rgb(80, 60, 60), s * 0.025);
    // Both hands start at the centre and share a single stroke. The longer one ends at 0.22s,
    // short of the ticks that begin at 0.26s.
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x, y - s * 0.22);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + s * 0.15, y + s * 0.05);
    c.strokePath(rgb(60, 40, 40), s * 0.045);
}

// The parts overlap on purpose: the ball's top is at y - 0.3s, while the neck reaches down to y -
// 0.26s. The fuse starts exactly on the neck's upper edge at y - 0.36s.
void bomb(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    pathEllipse(cr, x, y + s * 0.06, s * 0.36, s * 0.36);
    outlineFill(c, rgb(110, 110, 130), rgb(30, 30, 44), y - s * 0.3, y + s * 0.42, s * 0.04);
    pathRoundRect(cr, x - s * 0.1, y - s * 0.36, s * 0.2, s * 0.1, s * 0.03);
    outlineFill(c, rgb(160, 160, 170), rgb(90, 90, 100), y - s * 0.36, y - s * 0.26, s * 0.03);
    cairo_move_to(cr, x, y - s * 0.36);
    cairo_curve_to(cr, x + s * 0.05, y - s * 0.46, x + s * 0.15, y - s * 0.44, x + s * 0.2, y - s * 0.4);
    c.strokePath(rgb(140, 100, 50), s * 0.04);
    // The glow goes down before the spark so that the star stays crisp on top of it. Both are
    // centred just past the fuse's end at x + 0.2s, y - 0.4s.
    drawGlow(c, x + s * 0.22, y - s * 0.4, s * 0.14, rgb(255, 220, 60));
    pathStar(cr, x + s * 0.22, y - s * 0.4, s * 0.09, s * 0.035, 6);
    c.setColor(rgb(255, 250, 200));
    cairo_fill(cr);
    gloss(c, x - s * 0.14, y - s * 0.06, s * 0.08, s * 0.11, 0.45);
}

// The fill has an opacity of 0.85, so whatever was drawn behind the cube shows through a little,
// while the outline stays opaque.
void iceCube(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    pathRoundRect(cr, x - s * 0.38, y - s * 0.38, s * 0.76, s * 0.76, s * 0.12);
    c.fillVertical(rgb(230, 250, 255), rgb(120, 200, 250), y - s * 0.38, y + s * 0.38, 0.85);
    c.strokePath(rgb(40, 130, 200), s * 0.04);
    // Two short strokes follow the upper left corner without touching as lines, one along the top
    // and one down the side, to suggest a shine on the edge.
    cairo_move_to(cr, x - s * 0.24, y - s * 0.26);
    cairo_line_to(cr, x - s * 0.05, y - s * 0.26);
    cairo_move_to(cr, x - s * 0.26, y - s * 0.24);
    cairo_line_to(cr, x - s * 0.26, y - s * 0.02);
    c.strokePath({1, 1, 1}, s * 0.05, 0.9);
}

// The current path stroked wide in a darker shade, then narrower in the colour itself.
void outlinedStroke(Canvas& c, Rgb col, double outerWidth, double innerWidth, double darkness) {
    // The first stroke must preserve the path, or the second would have nothing to draw. The
    // visible border is half the difference of the widths: 0.2s and 0.12s leave 0.04s on either
    // side.
    cairo_set_line_width(c.cr(), outerWidth);
    c.setColor(darker(col, darkness));
    cairo_stroke_preserve(c.cr());
    c.strokePath(col, innerWidth);
}

// The six arms and their barbs form one path before outlinedStroke is called. Stroking them arm by
// arm would lay the dark border of one arm across the bright core of another at the centre.
void snowflake(Canvas& c, double x, double y, double s, Rgb col) {
    cairo_t* cr = c.cr();
    for (int i = 0; i < 6; ++i) {
        const double a = i * M_PI / 3;
        const double ex = x + std::cos(a) * s * 0.42, ey = y + std::sin(a) * s * 0.42;
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, ex, ey);
        const double mx = x + std::cos(a) * s * 0.26, my = y + std::sin(a) * s * 0.26;
        // The two barbs leave the arm at 0.26s, turned 0.8 radians to either side. Measured along
        // the arm they end at about 0.34s, below its tip at 0.42s.
        for (int side = -1; side <= 1; side += 2) {
            cairo_move_to(cr, mx, my);
            cairo_line_to(cr, mx + std::cos(a + side * 0.8) * s * 0.12, my + std::sin(a + side * 0.8) * s * 0.12);
        }
    }
    outlinedStroke(c, col, s * 0.1, s * 0.05, 0.5);
}

// The sides use different control points, which makes the tongue lean instead of being symmetric.
// The inner flame has no outline and stays inside: its bottom is at about y + 0.355s, that of the
// outer flame at about y + 0.385s.
void flame(Canvas& c, double x, double y, double s, Rgb outer, Rgb inner) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, x, y - s * 0.46);
    cairo_curve_to(cr, x + s * 0.16, y - s * 0.2, x + s * 0.4, y - s * 0.05, x + s * 0.3, y + s * 0.22);
    cairo_curve_to(cr, x + s * 0.22, y + s * 0.44, x - s * 0.22, y + s * 0.44, x - s * 0.3, y + s * 0.22);
    cairo_curve_to(cr, x - s * 0.38, y, x - s * 0.1, y - s * 0.14, x, y - s * 0.46);
    cairo_close_path(cr);
    outlineFill(c, lighter(outer, 0.3), outer, y - s * 0.46, y + s * 0.4, s * 0.04);
    cairo_move_to(cr, x, y - s * 0.1);
    cairo_curve_to(cr, x + s * 0.12, y + s * 0.06, x + s * 0.2, y + s * 0.16, x + s * 0.14, y + s * 0.28);
    cairo_curve_to(cr, x + s * 0.08, y + s * 0.38, x - s * 0.08, y + s * 0.38, x - s * 0.14, y + s * 0.28);
    cairo_curve_to(cr, x - s * 0.2, y + s * 0.14, x - s * 0.05, y + s * 0.06, x, y - s * 0.1);
    cairo_close_path(cr);
    c.setColor(inner);
    cairo_fill(cr);
}

// Six corners make the bolt, and the lower half is roughly the upper half turned by 180 degrees.
// The two short level edges, at y + 0.04s and y - 0.08s, give the zigzag.
void thunderBolt(Canvas& c, double x, double y, double s, Rgb col) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, x + s * 0.12, y - s * 0.46);
    cairo_line_to(cr, x - s * 0.24, y + s * 0.04);
    cairo_line_to(cr, x - s * 0.02, y + s * 0.04);
    cairo_line_to(cr, x - s * 0.14, y + s * 0.46);
    cairo_line_to(cr, x + s * 0.26, y - s * 0.08);
    cairo_line_to(cr, x + s * 0.04, y - s * 0.08);
    cairo_close_path(cr);
    outlineFill(c, lighter(col, 0.5), col, y - s * 0.46, y + s * 0.46, s * 0.05);
}

void blackhole(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    pathEllipse(cr, x, y, s * 0.44, s * 0.44);
    c.fillRadial(rgb(10, 0, 20), rgb(150, 60, 230), x, y, s * 0.44);
    // The radial fill leaves the disc in the current path. Without clearing it, the pale stroke
    // meant for the spiral arms would trace the disc as well.
    cairo_new_path(cr);
    for (int arm = 0; arm < 3; ++arm) {
        for (int i = 0; i <= 20; ++i) {
            // An arm turns by 3.2 radians, a little over half a circle, while its radius grows
            // from 0.06s to 0.42s. The arms start 120 degrees apart; for arm 1 at t = 0.5 the
            // angle is about 3.69 and the radius 0.24s.
            const double t = i / 20.0, a = arm * 2 * M_PI / 3 + t * 3.2, r = s * (0.06 + 0.36 * t);
            // Moving instead of drawing for the first point starts a separate line for the arm.
            // Otherwise the outer end of one arm would be joined to the inner start of the next.
            if (i == 0) cairo_move_to(cr, x + std::cos(a) * r, y + std::sin(a) * r);
            else cairo_line_to(cr, x + std::cos(a) * r, y + std::sin(a) * r);
        }
    }
    c.strokePath(rgb(230, 190, 255), s * 0.045, 0.85);
    // The circle has to be built again because the stroke of the arms used up the path. Coming
    // last, the rim also frames the arm ends.
    pathEllipse(cr, x, y, s * 0.44, s * 0.44);
    c.strokePath(rgb(60, 10, 90), s * 0.04);
}

void paintBrush(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    const Rgb drops[] = {namedColor("red"), namedColor("green"), namedColor("blue"), namedColor("yellow")};
    for (int i = 0; i < 4; ++i) {
        // The blobs sit a quarter turn apart, the whole set turned by 0.6 radians; blob 0 lies at
        // about x + 0.14s, y - 0.21s. Neighbouring centres are about 0.35s apart and the diameters
        // 0.32s, so the blobs don't overlap.
        const double a = -M_PI / 2 + i * M_PI / 2 + 0.6;
        pathEllipse(cr, x + std::cos(a) * s * 0.25, y + std::sin(a) * s * 0.25, s * 0.16, s * 0.16);
        // The gradient spans the whole icon rather than one blob, so upper blobs come out lighter
        // than lower ones.
        outlineFill(c, lighter(drops[i], 0.3), drops[i], y - s * 0.4, y + s * 0.4, s * 0.03);
    }
    // The brush is drawn around the origin in a turned frame, hence no x or y in its points.
    // Moving before turning makes it tilt about the icon's centre, and the restore ends the tilt.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, -0.7);
    pathRoundRect(cr, -s * 0.06, -s * 0.44, s * 0.12, s * 0.5, s * 0.05);
    outlineFill(c, rgb(230, 170, 90), rgb(170, 100, 40), -s * 0.44, s * 0.06, s * 0.03);
    pathRoundRect(cr, -s * 0.09, s * 0.04, s * 0.18, s * 0.3, s * 0.08);
    outlineFill(c, rgb(255, 120, 200), rgb(200, 40, 140), s * 0.04, s * 0.34, s * 0.03);
    cairo_restore(cr);
}

// The lid overlaps the box by 0.04s and juts out 0.06s on both sides. The ribbon runs from the
// lid's top at y - 0.24s to the box's bottom at y + 0.4s, so it has to follow both.
void gift(Canvas& c, double x, double y, double s, Rgb col) {
    cairo_t* cr = c.cr();
    pathRoundRect(cr, x - s * 0.36, y - s * 0.1, s * 0.72, s * 0.5, s * 0.05);
    outlineFill(c, lighter(col, 0.3), col, y - s * 0.1, y + s * 0.4, s * 0.04);
    pathRoundRect(cr, x - s * 0.42, y - s * 0.24, s * 0.84, s * 0.18, s * 0.05);
    outlineFill(c, lighter(col, 0.45), lighter(col, 0.1), y - s * 0.24, y - s * 0.06, s * 0.04);
    cairo_rectangle(cr, x - s * 0.07, y - s * 0.24, s * 0.14, s * 0.64);
    c.setColor(rgb(255, 230, 90));
    cairo_fill(cr);
    // The loops have their centres 0.13s from the middle and are 0.13s in half-width, so they just
    // meet at x. Their lower edge rests on the lid at y - 0.24s.
    for (int side = -1; side <= 1; side += 2) {
        pathEllipse(cr, x + side * s * 0.13, y - s * 0.32, s * 0.13, s * 0.08);
        outlineFill(c, rgb(255, 240, 120), rgb(240, 190, 40), y - s * 0.4, y - s * 0.24, s * 0.03);
    }
}

// The arc from pi to 2 pi is the upper half circle, since y grows downwards. It must come before
// the body, which covers its two open ends at y - 0.08s. cairo_arc would also draw a line from a
// leftover current point, so the path has to be empty here.
void lockIcon(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    cairo_arc(cr, x, y - s * 0.08, s * 0.2, M_PI, 2 * M_PI);
    c.strokePath(rgb(120, 120, 130), s * 0.09);
    pathRoundRect(cr, x - s * 0.3, y - s * 0.08, s * 0.6, s * 0.46, s * 0.08);
    outlineFill(c, rgb(255, 220, 90), rgb(220, 150, 20), y - s * 0.08, y + s * 0.38, s * 0.04);
    pathEllipse(cr, x, y + s * 0.12, s * 0.06, s * 0.06);
    c.setColor(rgb(90, 60, 20));
    cairo_fill(cr);
}

void check(Canvas& c, double x, double y, double s, Rgb col) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, x - s * 0.32, y);
    cairo_line_to(cr, x - s * 0.08, y + s * 0.26);
    cairo_line_to(cr, x + s * 0.36, y - s * 0.3);
    outlinedStroke(c, col, s * 0.2, s * 0.12, 0.5);
}

// Both diagonals go into one path so that the border of one doesn't cut across the other at the
// crossing.
void cross(Canvas& c, double x, double y, double s, Rgb col) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, x - s * 0.25, y - s * 0.25);
    cairo_line_to(cr, x + s * 0.25, y + s * 0.25);
    cairo_move_to(cr, x + s * 0.25, y - s * 0.25);
    cairo_line_to(cr, x - s * 0.25, y + s * 0.25);
    outlinedStroke(c, col, s * 0.2, s * 0.12, 0.55);
}

// The arrow points down, with its tip at y + 0.42s. drawIcon turns or flips this one shape for the
// other directions, so changing its direction here changes those icons too.
void arrow(Canvas& c, double x, double y, double s, Rgb col) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, x - s * 0.14, y - s * 0.42);
    cairo_line_to(cr, x + s * 0.14, y - s * 0.42);
    cairo_line_to(cr, x + s * 0.14, y);
    cairo_line_to(cr, x + s * 0.34, y);
    cairo_line_to(cr, x, y + s * 0.42);
    cairo_line_to(cr, x - s * 0.34, y);
    cairo_line_to(cr, x - s * 0.14, y);
    cairo_close_path(cr);
    outlineFill(c, lighter(col, 0.4), col, y - s * 0.42, y + s * 0.42, s * 0.05);
}

// The fingertip is near y - 0.44s, not at the given centre, which matters when the icon has to
// point at something. The palm comes second and hides the lower 0.12s of the finger.
void finger(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    pathRoundRect(cr, x - s * 0.1, y - s * 0.44, s * 0.2, s * 0.5, s * 0.1);
    outlineFill(c, rgb(255, 230, 210), rgb(240, 190, 160), y - s * 0.44, y + s * 0.06, s * 0.035);
    pathRoundRect(cr, x - s * 0.26, y - s * 0.06, s * 0.52, s * 0.48, s * 0.16);
    outlineFill(c, rgb(255, 230, 210), rgb(240, 190, 160), y - s * 0.06, y + s * 0.42, s * 0.035);
    pathRoundRect(cr, x - s * 0.06, y - s * 0.4, s * 0.12, s * 0.1, s * 0.04);
    c.setColor({1, 1, 1}, 0.8);
    cairo_fill(cr);
}

// The sword is built upright with its tip at (0, -0.5s), then turned 45 degrees clockwise, so the
// tip ends at the upper right. The guard overlaps the blade's base by 0.02s to hide the join.
void sword(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, M_PI / 4);
    cairo_move_to(cr, 0, -s * 0.5);
    cairo_line_to(cr, s * 0.08, -s * 0.38);
    cairo_line_to(cr, s * 0.08, s * 0.18);
    cairo_line_to(cr, -s * 0.08, s * 0.18);
    cairo_line_to(cr, -s * 0.08, -s * 0.38);
    cairo_close_path(cr);
    outlineFill(c, rgb(240, 245, 255), rgb(150, 160, 190), -s * 0.5, s * 0.18, s * 0.035);
    pathRoundRect(cr, -s * 0.22, s * 0.16, s * 0.44, s * 0.08, s * 0.03);
    outlineFill(c, rgb(255, 220, 90), rgb(200, 140, 20), s * 0.16, s * 0.24, s * 0.03);
    pathRoundRect(cr, -s * 0.05, s * 0.24, s * 0.1, s * 0.22, s * 0.04);
    outlineFill(c, rgb(160, 90, 40), rgb(110, 60, 20), s * 0.24, s * 0.46, s * 0.03);
    cairo_restore(cr);
}

// The left side repeats the right side's points in reverse order to stay symmetric. At the upper
// corners a control point coincides with the corner itself, which keeps the corner sharp.
void shield(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, x, y - s * 0.44);
    cairo_curve_to(cr, x + s * 0.2, y - s * 0.34, x + s * 0.38, y - s * 0.36, x + s * 0.38, y - s * 0.36);
    cairo_curve_to(cr, x + s * 0.4, y + s * 0.1, x + s * 0.2, y + s * 0.32, x, y + s * 0.46);
    cairo_curve_to(cr, x - s * 0.2, y + s * 0.32, x - s * 0.4, y + s * 0.1, x - s * 0.38, y - s * 0.36);
    cairo_curve_to(cr, x - s * 0.38, y - s * 0.36, x - s * 0.2, y - s * 0.34, x, y - s * 0.44);
    cairo_close_path(cr);
    outlineFill(c, rgb(120, 200, 255), rgb(30, 100, 200), y - s * 0.44, y + s * 0.46, s * 0.05);
    pathStar(cr, x, y - s * 0.02, s * 0.18, s * 0.08, 5);
    c.setColor(rgb(255, 230, 90));
    cairo_fill(cr);
}

// The pencil is built with its point downwards, and the 45 degree turn carries the point to the
// lower left. The wooden tip starts exactly at the shaft's end, 0.2s, and covers its rounded
// corners' lower edge.
void pencil(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, M_PI / 4);
    pathRoundRect(cr, -s * 0.1, -s * 0.42, s * 0.2, s * 0.62, s * 0.04);
    outlineFill(c, rgb(255, 210, 80), rgb(230, 150, 30), -s * 0.42, s * 0.2, s * 0.03);
    cairo_move_to(cr, -s * 0.1, s * 0.2);
    cairo_line_to(cr, s * 0.1, s * 0.2);
    cairo_line_to(cr, 0, s * 0.44);
    cairo_close_path(cr);
    outlineFill(c, rgb(255, 230, 190), rgb(220, 180, 130), s * 0.2, s * 0.44, s * 0.03);
    cairo_restore(cr);
}

// The handle comes first so that the lens rim, stroked 0.08s wide, covers the end where it begins.
void magnifier(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, x + s * 0.12, y + s * 0.12);
    cairo_line_to(cr, x + s * 0.36, y + s * 0.36);
    c.strokePath(rgb(120, 70, 30), s * 0.14);
    pathEllipse(cr, x - s * 0.08, y - s * 0.08, s * 0.28, s * 0.28);
    c.fillVertical(rgb(230, 250, 255), rgb(150, 210, 250), y - s * 0.36, y + s * 0.2, 0.9);
    c.strokePath(rgb(250, 170, 40), s * 0.08);
    gloss(c, x - s * 0.16, y - s * 0.16, s * 0.07, s * 0.05, 0.9);
}

void hourglass(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, x - s * 0.26, y - s * 0.38);
    cairo_line_to(cr, x + s * 0.26, y - s * 0.38);
    cairo_line_to(cr, x + s * 0.04, y);
    cairo_line_to(cr, x + s * 0.26, y + s * 0.38);
    cairo_line_to(cr, x - s * 0.26, y + s * 0.38);
    cairo_line_to(cr, x - s * 0.04, y);
    cairo_close_path(cr);
    c.fillVertical(rgb(240, 250, 255), rgb(170, 220, 250), y - s * 0.38, y + s * 0.38, 0.9);
    c.strokePath(rgb(60, 120, 190), s * 0.04);
    // The sand lies in the lower bulb, a heap peaking at y + 0.14s. Its base half-width of 0.18s
    // stays inside the glass, which is about 0.25s wide to either side at that height.
    cairo_move_to(cr, x - s * 0.18, y + s * 0.36);
    cairo_line_to(cr, x + s * 0.18, y + s * 0.36);
    cairo_line_to(cr, x, y + s * 0.14);
    cairo_close_path(cr);
    c.setColor(rgb(255, 200, 40));
    cairo_fill(cr);
    // The end bars cover the glass edges at 0.38s, since they reach from 0.37s to 0.47s above and
    // below the centre. Their common gradient over y - s to y + s makes the upper bar lighter than
    // the lower.
    for (int side = -1; side <= 1; side += 2) {
        pathRoundRect(cr, x - s * 0.34, y + side * s * 0.42 - s * 0.05, s * 0.68, s * 0.1, s * 0.04);
        outlineFill(c, rgb(200, 130, 60), rgb(140, 80, 30), y - s, y + s, s * 0.03);
    }
}

// The save and restore inside the loop keep the quarter turns from adding up from one ray to the
// next. The glow comes last because it softens the centre, where the four bases meet.
void crossfire(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    for (int i = 0; i < 4; ++i) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, i * M_PI / 2);
        cairo_move_to(cr, -s * 0.1, 0);
        cairo_line_to(cr, 0, -s * 0.46);
        cairo_line_to(cr, s * 0.1, 0);
        cairo_close_path(cr);
        outlineFill(c, rgb(255, 240, 120), rgb(255, 100, 20), -s * 0.46, 0, s * 0.03);
        cairo_restore(cr);
    }
    drawGlow(c, x, y, s * 0.24, rgb(255, 250, 200));
}

}  // namespace

// A name without its own branch ends as a star, with the name itself looked up as a colour and
// gold passed as the fallback. "none" draws nothing. The save and restore keep colours, widths and
// transforms from leaking to the caller; the current path is not part of that saved state, so
// helpers must use up their own.
void drawIcon(Canvas& c, const std::string& icon, double x, double y, double s) {
    cairo_save(c.cr());
    if (icon == "honey") honeypot(c, x, y, s);
    else if (icon == "strawberry" || icon == "heart") strawberry(c, x, y, s);
    else if (icon == "diamond") diamond(c, x, y, s);
    else if (icon == "star") star(c, x, y, s, rgb(255, 204, 40));
    else if (icon == "whitestar") star(c, x, y, s, rgb(250, 250, 250));
    else if (icon == "clock") clock(c, x, y, s);
    else if (icon == "bomb") bomb(c, x, y, s);
    else if (icon == "ice") iceCube(c, x, y, s);
    else if (icon == "freeze") snowflake(c, x, y, s, rgb(200, 240, 255));
    else if (icon == "fire") flame(c, x, y, s, rgb(255, 80, 20), rgb(255, 230, 90));
    else if (icon == "bluefire") flame(c, x, y, s, rgb(40, 120, 255), rgb(200, 240, 255));
    else if (icon == "thunder") thunderBolt(c, x, y, s, rgb(255, 210, 30));
    else if (icon == "blackhole") blackhole(c, x, y, s);
    else if (icon == "paint") paintBrush(c, x, y, s);
    else if (icon == "bonustime") hourglass(c, x, y, s);
    else if (icon == "hint") magnifier(c, x, y, s);
    else if (icon == "crossfire") crossfire(c, x, y, s);
    else if (icon == "gift") gift(c, x, y, s, rgb(240, 70, 110));
    else if (icon == "lock") lockIcon(c, x, y, s);
    else if (icon == "check") check(c, x, y, s, rgb(120, 230, 60));
    else if (icon == "x") cross(c, x, y, s, rgb(255, 255, 255));
    else if (icon == "arrow") arrow(c, x, y, s, rgb(255, 150, 40));
    else if (icon == "rightarrow") {  // turned a quarter clockwise on the screen, it points down
        // Moving to x, y first makes the arrow turn about its own centre, so it is then drawn at
        // 0, 0. The turn takes the tip from (0, 0.42s) to (0.42s, 0).
        cairo_translate(c.cr(), x, y);
        cairo_rotate(c.cr(), -M_PI / 2);
        arrow(c, 0, 0, s, rgb(255, 150, 40));
    }
    else if (icon == "finger") finger(c, x, y, s);
    else if (icon == "sword") sword(c, x, y, s);
    else if (icon == "shield") shield(c, x, y, s);
    else if (icon == "pencil") pencil(c, x, y, s);
    else if (icon == "upgrade" || icon == "melt") {
        // The move must precede the flip, or y itself would be negated and the icon would land
        // elsewhere. The gradient flips along with the shape, so its light end is now at the
        // bottom.
        cairo_translate(c.cr(), x, y);
        cairo_scale(c.cr(), 1, -1);  // upside down: an up arrow, a dripping drop
        if (icon == "upgrade") arrow(c, 0, 0, s, rgb(90, 220, 90));
        else flame(c, 0, 0, s, rgb(160, 120, 220), rgb(230, 210, 255));
    }
    else if (icon == "none") {
    } else star(c, x, y, s, namedColor(icon, rgb(255, 204, 40)));
    cairo_restore(c.cr());
}
