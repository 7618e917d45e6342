// Board pieces, the kings and what they wear, weapons, item looks and the doctor.
#include <array>
#include <cmath>

#include "Art.h"

namespace {

// Paints board pieces, kings, accessories, weapons, item badges and the doctor, and registers them
// as named styles that read their parameters from a PictureSpec. Pieces and kings are designed as
// left halves in a box 56 wide and 104 high, with the seam at x = 56; a full king is that half
// drawn twice, once mirrored. Accessories use the resulting 112 x 104 box, so the same x, y and
// scale fit both king and accessory. The styles find that placement and hand it to the drawing
// functions, which change the transform between cairo save and restore. Later shapes cover earlier
// ones, so call order matters.
constexpr double kHalfW = 56, kHalfH = 104;

// Needs a finished path, which the fill leaves for the outline. y0 and y1 are in the current,
// possibly scaled, coordinates and should span the shape, or it shows just part of the
// light-to-dark range.
void shade(Canvas& c, Rgb col, double y0, double y1, double line) {
    c.fillVertical(lighter(col, 0.38), darker(col, 0.18), y0, y1);
    c.strokePath(darker(col, 0.6), line);
}

// The mark that tells the colours apart at a glance, drawn on each half.
void kindMark(Canvas& c, const std::string& kind, double x, double y, double s, Rgb col) {
    cairo_t* cr = c.cr();
    const Rgb mark = lighter(col, 0.62);
    // The branches do no painting; they leave a path that the shared fill and outline below pick
    // up. A kind that matches none of the names gets the moon.
    if (kind == "red") pathHeart(cr, x, y, s * 0.42);
    else if (kind == "green") {  // leaf
        cairo_move_to(cr, x, y - s * 0.5);
        cairo_curve_to(cr, x + s * 0.5, y - s * 0.2, x + s * 0.3, y + s * 0.4, x, y + s * 0.5);
        cairo_curve_to(cr, x - s * 0.3, y + s * 0.4, x - s * 0.5, y - s * 0.2, x, y - s * 0.5);
        cairo_close_path(cr);
    } else if (kind == "blue") {  // drop
        cairo_move_to(cr, x, y - s * 0.52);
        cairo_curve_to(cr, x + s * 0.2, y - s * 0.2, x + s * 0.38, y, x + s * 0.38, y + s * 0.16);
        // Going from 0 to pi passes through the bottom, as y grows downwards. The arc starts where
        // the right flank ends, at x + 0.38s, and ends where the left one begins, so the outline
        // has no corner lines.
        cairo_arc(cr, x, y + s * 0.16, s * 0.38, 0, M_PI);
        cairo_curve_to(cr, x - s * 0.38, y, x - s * 0.2, y - s * 0.2, x, y - s * 0.52);
        cairo_close_path(cr);
    } else if (kind == "yellow") pathStar(cr, x, y, s * 0.5, s * 0.22, 5);
    else if (kind == "gray") pathRoundRect(cr, x - s * 0.34, y - s * 0.34, s * 0.68, s * 0.68, s * 0.14);
    else {  // purple: moon
        cairo_arc(cr, x, y, s * 0.44, 0, 2 * M_PI);
        // Starts the second circle as a separate outline; otherwise cairo would draw a line from
        // the end of the first circle to the start of the second.
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, x + s * 0.2, y - s * 0.1, s * 0.34, 2 * M_PI, 0);
        // Under the even-odd rule the area inside both circles counts twice and stays unpainted,
        // which cuts the crescent out of the disc.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    }
    c.setColor(mark, 0.95);
    cairo_fill_preserve(cr);
    c.strokePath(darker(col, 0.35), 1.6, 0.8);
    // The fill rule is part of the context's state, not of the path. Left at even-odd, it would
    // affect overlapping outlines filled later in the same context.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// Left half of a plain piece; the right half is the same picture mirrored, so the seam is the
// right edge.
void drawPieceHalf(Canvas& c, const std::string& kind) {
    cairo_t* cr = c.cr();
    const Rgb col = namedColor(kind);
    cairo_save(cr);
    // Width and height are scaled separately so the half fills the canvas exactly. A canvas of 112
    // x 208 gives a factor of 2 both ways; other proportions stretch the picture.
    cairo_scale(cr, c.width() / kHalfW, c.height() / kHalfH);
    cairo_rectangle(cr, 0, 0, kHalfW, kHalfH);
    cairo_clip(cr);
    // The body is 80 wide and reaches x = 84, well past the seam at 56. The clip cuts it there, so
    // no rounded corner or outline appears on the edge where the mirrored half joins.
    pathRoundRect(cr, 4, 6, 80, 92, 24);
    shade(c, col, 6, 98, 3.2);
    // lower inner shadow and upper shine give the jelly its roundness
    pathRoundRect(cr, 9, 62, 70, 31, 16);
    c.setColor(darker(col, 0.25), 0.35);
    cairo_fill(cr);
    pathEllipse(cr, 22, 24, 11, 8);
    c.setColor({1, 1, 1}, 0.65);
    cairo_fill(cr);
    pathEllipse(cr, 12, 40, 3, 6);
    c.setColor({1, 1, 1}, 0.5);
    cairo_fill(cr);
    // The mark is centred at x = 31 with a size of 26, so it stays clear of the seam and the
    // finished piece shows it twice, once on either half.
    kindMark(c, kind, 31, 56, 26, col);
    cairo_restore(cr);
}

// White, pupil and glint are stacked in that order. The pupil sits 0.12s to the right, which is
// towards the seam in a left half, so after mirroring the two eyes look slightly inwards.
void eye(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    pathEllipse(cr, x, y, s * 0.5, s * 0.62);
    c.setColor({1, 1, 1});
    cairo_fill_preserve(cr);
    c.strokePath(rgb(40, 30, 40), 1.8);
    pathEllipse(cr, x + s * 0.12, y + s * 0.08, s * 0.3, s * 0.38);
    c.setColor(rgb(40, 30, 50));
    cairo_fill(cr);
    pathEllipse(cr, x + s * 0.02, y - s * 0.1, s * 0.1, s * 0.12);
    c.setColor({1, 1, 1});
    cairo_fill(cr);
}

// The points are fixed in the king's own box, hence no position argument. The outline meets the
// seam at y = 12 and y = 22, so the mirrored half continues it without a step and the finished
// crown has peaks at x = 46 and x = 66.
void crownHalf(Canvas& c) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, 30, 22);
    cairo_line_to(cr, 30, 6);
    cairo_line_to(cr, 38, 13);
    cairo_line_to(cr, 46, 2);
    cairo_line_to(cr, 56, 12);
    cairo_line_to(cr, 56, 22);
    cairo_close_path(cr);
    c.fillVertical(rgb(255, 244, 140), rgb(240, 170, 20), 2, 22);
    c.strokePath(rgb(150, 90, 10), 2);
    pathEllipse(cr, 46, 4, 3, 3);
    c.setColor(rgb(255, 80, 100));
    cairo_fill(cr);
}

}  // namespace

// Works in design units and leaves the scaling to the caller. An unrecognised king gets the
// feather crest from the last branch, but the beak is tied to the name "kiki", so it would have a
// mouth instead.
void drawKingHalf(Canvas& c, const std::string& king, Rgb body) {
    cairo_t* cr = c.cr();
    cairo_save(cr);
    // The clip ends at x = 56, the seam, but begins 40 units outside the box on the other sides.
    // Shapes may thus rise above the box while nothing crosses into the other half.
    cairo_rectangle(cr, -40, -40, kHalfW + 40, kHalfH + 80);
    cairo_clip(cr);
    const Rgb line = darker(body, 0.62);
    // ears and other head shapes behind the face
    if (king == "pandy") {
        pathEllipse(cr, 16, 24, 13, 13);
        c.fillVertical(rgb(70, 60, 70), rgb(30, 24, 30), 10, 38);
        c.strokePath(rgb(20, 16, 20), 2.4);
    } else if (king == "bori") {
        cairo_move_to(cr, 6, 40);
        cairo_line_to(cr, 10, 6);
        cairo_line_to(cr, 36, 26);
        cairo_close_path(cr);
        shade(c, body, 6, 40, 2.6);
        cairo_move_to(cr, 12, 32);
        cairo_line_to(cr, 13, 14);
        cairo_line_to(cr, 27, 26);
        cairo_close_path(cr);
        c.setColor(rgb(255, 170, 190));
        cairo_fill(cr);
    } else if (king == "momo") {
        // The tall ear runs from y = -8 to y = 36, so it sticks out above the box. The face drawn
        // later covers its root.
        pathEllipse(cr, 24, 14, 8, 22);
        shade(c, body, -8, 36, 2.6);
        pathEllipse(cr, 24, 16, 4, 15);
        c.setColor(rgb(255, 180, 200));
        cairo_fill(cr);
    } else {  // kiki: a chick with a feather crest
        cairo_move_to(cr, 56, 20);
        cairo_curve_to(cr, 40, 0, 30, 8, 34, 20);
        cairo_close_path(cr);
        shade(c, body, 0, 22, 2.2);
    }
    // the face: a round head whose middle is the seam
    cairo_save(cr);
    cairo_rectangle(cr, -40, -40, kHalfW + 40, kHalfH + 80);
    cairo_clip(cr);
    cairo_new_path(cr);
    // This is the whole head, 100 wide and centred on the seam; the clip keeps its left half.
    // Centring it there makes the curve cross the seam level, so the mirrored halves join
    // smoothly.
    pathEllipse(cr, 56, 60, 50, 42);
    shade(c, body, 18, 102, 3.2);
    cairo_restore(cr);
    cairo_rectangle(cr, -40, -40, kHalfW + 40, kHalfH + 80);
    cairo_clip(cr);
    pathEllipse(cr, 30, 34, 12, 7);
    c.setColor({1, 1, 1}, 0.5);
    cairo_fill(cr);
    // The dark patch has to come before the eye. It is 12 x 14 in radius, against about 8 x 10 for
    // the white, so a dark margin remains around the eye.
    if (king == "pandy") {
        pathEllipse(cr, 36, 56, 12, 14);
        c.setColor(rgb(40, 32, 40));
        cairo_fill(cr);
    }
    eye(c, 37, 56, 16);
    pathEllipse(cr, 20, 74, 8, 5);
    c.setColor(rgb(255, 110, 130), 0.55);
    cairo_fill(cr);
    if (king == "bori") {
        // The two whiskers run from (4, 70) to (22, 72) and from (4, 77) to (22, 76), so they draw
        // closer together towards the nose. Both are stroked at once after the loop.
        for (int i = 0; i < 2; ++i) {
            cairo_move_to(cr, 4, 70 + i * 7);
            cairo_line_to(cr, 22, 72 + i * 4);
        }
        c.strokePath(line, 1.6);
    }
    if (king == "kiki") {
        // The beak's long side lies on the seam from y = 66 to y = 80, so mirroring turns this
        // triangle into a diamond.
        cairo_move_to(cr, 56, 66);
        cairo_line_to(cr, 44, 72);
        cairo_line_to(cr, 56, 80);
        cairo_close_path(cr);
        c.fillVertical(rgb(255, 190, 60), rgb(240, 120, 20), 66, 80);
        c.strokePath(rgb(150, 70, 10), 1.8);
    } else {
        // The smile ends on the seam at y = 80 while climbing from its lowest part, so the
        // mirrored half meets it in a small peak below the nose area.
        cairo_move_to(cr, 44, 76);
        cairo_curve_to(cr, 46, 82, 52, 84, 56, 80);
        c.strokePath(rgb(60, 30, 30), 2.4);
    }
    crownHalf(c);
    cairo_restore(cr);
}

// x and y are the top left corner of the 112 x 104 box, not its centre, and scale is canvas units
// per design unit. Ears and crown details may reach outside that box.
void drawKingFull(Canvas& c, const std::string& king, Rgb body, double x, double y, double scale) {
    cairo_t* cr = c.cr();
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    drawKingHalf(c, king, body);
    // The move followed by the flip maps x to 112 - x. The seam at 56 stays where it is, and the
    // left eye at 37 reappears at 75, the two positions the glasses rely on.
    cairo_translate(cr, 2 * kHalfW, 0);
    cairo_scale(cr, -1, 1);
    drawKingHalf(c, king, body);
    cairo_restore(cr);
}

// Takes the same x, y and scale as drawKingFull, so equal arguments make the accessory fit the
// king. The names are tested one by one with no final default, so an empty or unknown name draws
// nothing.
void drawAccessory(Canvas& c, const std::string& a, double x, double y, double scale) {
    cairo_t* cr = c.cr();
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    auto fill = [&](Rgb col, double y0, double y1) { shade(c, col, y0, y1, 2.2); };
    // Two triangular wings from a knot on the middle line, the knot drawn over them.
    auto bow = [&](double cy, double span, double halfHeight, Rgb wings, double knot, Rgb knotColor) {
        // The side runs over -1 and 1 to mirror the wing about x = 56. For the ribbon, a span of
        // 30 and a half height of 14 around y = 16 give wings reaching x = 26 and x = 86, between
        // y = 2 and y = 30.
        for (int side = -1; side <= 1; side += 2) {
            cairo_move_to(cr, 56, cy);
            cairo_line_to(cr, 56 + side * span, cy - halfHeight);
            cairo_line_to(cr, 56 + side * span, cy + halfHeight);
            cairo_close_path(cr);
            fill(wings, cy - halfHeight, cy + halfHeight);
        }
        pathEllipse(cr, 56, cy, knot, knot);
        fill(knotColor, cy - knot, cy + knot);
    };
    // The kings are all head: what is worn at the neck sits on the chin, inside the picture.
    if (a == "bowtie" || a == "scarf" || a == "necklace" || a == "bell" || a == "medal" || a == "cape")
        cairo_translate(cr, 0, -12);
    if (a == "ribbon") {
        bow(16, 30, 14, rgb(255, 100, 160), 8, rgb(255, 150, 190));
    } else if (a == "tophat") {
        // The crown of the hat is drawn after the brim and overlaps it by 4 units, so no line
        // shows through. It rises to y = -22, which is why canvases for accessories need space
        // above the box.
        pathRoundRect(cr, 26, 14, 60, 10, 5);
        fill(rgb(60, 50, 70), 14, 24);
        pathRoundRect(cr, 36, -22, 40, 40, 4);
        fill(rgb(70, 60, 90), -22, 18);
        cairo_rectangle(cr, 36, 6, 40, 6);
        c.setColor(rgb(230, 60, 80));
        cairo_fill(cr);
    } else if (a == "cap") {
        // The arc is the upper half circle, closed by a flat lower edge. The visor starts at the
        // middle, x = 56, and runs to 102, so the cap faces right rather than being symmetric.
        cairo_arc(cr, 56, 22, 32, M_PI, 2 * M_PI);
        cairo_close_path(cr);
        fill(rgb(60, 140, 240), -10, 22);
        pathRoundRect(cr, 56, 16, 46, 9, 4);
        fill(rgb(40, 100, 200), 16, 25);
    } else if (a == "flowercrown") {
        const Rgb petals[] = {rgb(255, 120, 160), rgb(255, 220, 80), rgb(150, 120, 255), rgb(255, 150, 90), rgb(120, 220, 140)};
        for (int i = 0; i < 5; ++i) {
            // The flowers sit 15 apart from x = 26 to x = 86, centred on 56, and follow a shallow
            // arch: y is 18 at both ends and 10 in the middle. Dividing by 4.0 matters, since
            // integer division would flatten the arch.
            const double fx = 26 + i * 15, fy = 18 - std::sin(i / 4.0 * M_PI) * 8;
            pathStar(cr, fx, fy, 9, 5, 5);
            fill(petals[i], fy - 9, fy + 9);
            pathEllipse(cr, fx, fy, 3, 3);
            c.setColor(rgb(255, 250, 200));
            cairo_fill(cr);
        }
    } else if (a == "wizardhat") {
        cairo_move_to(cr, 22, 22);
        cairo_line_to(cr, 60, -30);
        cairo_line_to(cr, 90, 22);
        cairo_close_path(cr);
        fill(rgb(110, 70, 220), -30, 22);
        pathStar(cr, 58, 4, 7, 3, 5);
        c.setColor(rgb(255, 230, 80));
        cairo_fill(cr);
    } else if (a == "roundglasses" || a == "sunglasses" || a == "heartglasses" || a == "starglasses") {
        for (int side = 0; side < 2; ++side) {
            // These are the king's eye positions, 37 and its mirror image 112 - 37 = 75. If the
            // eye moves in drawKingHalf, the lenses must follow.
            const double ex = side ? 75 : 37;
            if (a == "heartglasses") pathHeart(cr, ex, 56, 12);
            else if (a == "starglasses") pathStar(cr, ex, 56, 15, 8, 5);
            else pathEllipse(cr, ex, 56, 13, 12);
            // The lenses differ in opacity so that the eyes remain visible behind them: 0.35 for
            // round ones, 0.55 for hearts and stars, and 0.9 for sunglasses, which nearly hide
            // them.
            if (a == "sunglasses") c.setColor(rgb(30, 30, 50), 0.9);
            else if (a == "heartglasses") c.setColor(rgb(255, 80, 140), 0.55);
            else if (a == "starglasses") c.setColor(rgb(255, 210, 40), 0.55);
            else c.setColor(rgb(200, 240, 255), 0.35);
            cairo_fill_preserve(cr);
            c.strokePath(a == "sunglasses" ? rgb(10, 10, 20) : rgb(60, 40, 40), 3);
        }
        // The bridge spans x = 50 to x = 62, the inner edges of the round lenses: 37 + 13 and 75 -
        // 13.
        cairo_move_to(cr, 50, 54);
        cairo_curve_to(cr, 53, 50, 59, 50, 62, 54);
        c.strokePath(rgb(60, 40, 40), 2.6);
    } else if (a == "bowtie") {
        bow(98, 20, 10, rgb(230, 40, 60), 5, rgb(250, 90, 100));
    } else if (a == "scarf") {
        pathRoundRect(cr, 22, 88, 68, 14, 7);
        fill(rgb(60, 190, 120), 88, 102);
        pathRoundRect(cr, 70, 94, 12, 26, 5);
        fill(rgb(40, 160, 100), 94, 120);
    } else if (a == "necklace") {
        for (int i = 0; i < 9; ++i) {
            // Nine beads follow the lower part of an ellipse around (56, 80), from 0.15 pi to 0.85
            // pi, starting on the right. Bead 4 is at pi / 2, giving (56, 102), which the shift
            // for neck wear above raises to y = 90.
            const double ang = M_PI * (0.15 + 0.7 * i / 8.0);
            pathEllipse(cr, 56 + std::cos(ang) * 34, 80 + std::sin(ang) * 22, 4, 4);
            fill(rgb(250, 250, 255), 70, 110);
        }
    } else if (a == "bell") {
        pathRoundRect(cr, 26, 90, 60, 8, 4);
        fill(rgb(230, 50, 60), 90, 98);
        pathEllipse(cr, 56, 104, 10, 10);
        fill(rgb(255, 220, 60), 94, 114);
    } else if (a == "medal") {
        // The ribbon is an open V whose point at y = 100 disappears under the disc, because the
        // disc starts at y = 96 and comes later.
        cairo_move_to(cr, 46, 84);
        cairo_line_to(cr, 56, 100);
        cairo_line_to(cr, 66, 84);
        c.strokePath(rgb(60, 120, 230), 5);
        pathEllipse(cr, 56, 106, 10, 10);
        fill(rgb(255, 210, 50), 96, 116);
        pathStar(cr, 56, 106, 6, 3, 5);
        c.setColor(rgb(255, 250, 200));
        cairo_fill(cr);
    } else if (a == "angelwing" || a == "batwing" || a == "butterfly") {
        // A pair spread either side of the head, the near edge tucked behind it, within the 132-wide
        // box the wardrobe pictures give a king.
        for (int side = -1; side <= 1; side += 2) {
            cairo_save(cr);
            // The wing is drawn once, with its root at the origin and x growing away from the
            // head. The negative scale flips it for the left side. At 0.7, a tip at 46 ends near x
            // = 122 on the right and x = -10 on the left.
            cairo_translate(cr, 56 + side * 34, 56);
            cairo_scale(cr, side * 0.7, 0.7);
            if (a == "angelwing") {
                // One sweep up and out from the root, its lower edge scalloped into long feathers.
                cairo_move_to(cr, 0, -4);
                cairo_curve_to(cr, 6, -30, 30, -42, 46, -34);
                // Both the scalloped edge and the feather lines below read these tips, so a
                // changed tip moves both.
                const double feathers[][2] = {{44, -16}, {38, 0}, {28, 12}, {16, 20}};
                double px = 46, py = -34;
                for (const auto& tip : feathers) {
                    // A feather takes two curves: out to its tip, then back up to a notch 8 units
                    // inwards and 6 higher. The first goes from (46, -34) to the tip (44, -16) and
                    // back to (36, -22), where px and py make the next one start.
                    cairo_curve_to(cr, px + 6, py + 8, tip[0] + 6, tip[1] - 4, tip[0], tip[1]);
                    cairo_curve_to(cr, tip[0] - 2, tip[1] - 6, tip[0] - 6, tip[1] - 8, tip[0] - 8, tip[1] - 6);
                    px = tip[0] - 8;
                    py = tip[1] - 6;
                }
                cairo_curve_to(cr, 8, 18, 2, 10, 0, -4);
                cairo_close_path(cr);
                c.fillVertical(rgb(255, 255, 255), rgb(200, 215, 245), -40, 22);
                c.strokePath(rgb(120, 140, 190), 2.4);
                // The shafts run from near the root to the notches, using the same offsets of 8
                // and 6 as the edge, so they end exactly between feathers.
                for (const auto& tip : feathers) {
                    cairo_move_to(cr, 6, -6);
                    cairo_curve_to(cr, 16, -14, tip[0] - 12, tip[1] - 14, tip[0] - 8, tip[1] - 6);
                    c.strokePath(rgb(160, 175, 215), 1.4, 0.8);
                }
            } else if (a == "batwing") {
                // A membrane between three finger bones, scalloped between their tips.
                const double tips[][2] = {{38, -30}, {44, -6}, {34, 16}};
                cairo_move_to(cr, 0, -12);
                // The control points between two tips lie further in than the tips, which pulls
                // the edge inwards and makes the scallops. The last curve leads back below the
                // root to close the membrane.
                cairo_curve_to(cr, 12, -30, 26, -36, tips[0][0], tips[0][1]);
                cairo_curve_to(cr, 36, -16, 40, -12, tips[1][0], tips[1][1]);
                cairo_curve_to(cr, 34, 0, 36, 8, tips[2][0], tips[2][1]);
                cairo_curve_to(cr, 24, 8, 14, 12, 4, 14);
                cairo_close_path(cr);
                c.fillVertical(rgb(120, 80, 150), rgb(60, 36, 84), -36, 16);
                c.strokePath(rgb(34, 20, 48), 2.4);
                // The bones aim at the same tips as the membrane but stop 3 units short, so they
                // stay inside its outline.
                for (const auto& tip : tips) {
                    cairo_move_to(cr, 2, -10);
                    cairo_line_to(cr, tip[0] - 3, tip[1] + 1);
                    c.strokePath(rgb(40, 24, 56), 2);
                }
                pathStar(cr, 2, -12, 4, 2, 3, -M_PI / 2);
                c.setColor(rgb(40, 24, 56));
                cairo_fill(cr);
            } else {
                // Butterfly: a big upper and a small lower wing with spots, on a thin body.
                pathEllipse(cr, 20, -12, 22, 18);
                c.fillRadial(rgb(255, 230, 120), rgb(255, 120, 40), 16, -12, 24);
                c.strokePath(rgb(120, 50, 20), 2.4);
                pathEllipse(cr, 16, 16, 15, 12);
                c.fillRadial(rgb(255, 190, 220), rgb(230, 70, 140), 14, 16, 16);
                c.strokePath(rgb(120, 30, 70), 2.2);
                // An entry holds x, y and radius. The first two spots lie on the upper wing and
                // the third on the lower. Naming the array type in the first entry lets the loop
                // work out the type of the list.
                for (const auto& spot : {std::array<double, 3>{26, -16, 5}, {14, -4, 3.5}, {18, 18, 4}}) {
                    pathEllipse(cr, spot[0], spot[1], spot[2], spot[2]);
                    c.setColor(rgb(255, 255, 255), 0.85);
                    cairo_fill(cr);
                }
            }
            cairo_restore(cr);
        }
    } else if (a == "cape") {
        // Falls from a collar with a gold clasp, in folds.
        cairo_move_to(cr, 24, 82);
        // The sides flare from x = 24 and 88 at the collar to x = -2 and 114 at the hem. The hem's
        // lowest control points are at y = 126, so even after the neck shift the cape hangs below
        // the 104-high box.
        cairo_curve_to(cr, 12, 96, 4, 110, -2, 122);
        cairo_curve_to(cr, 18, 116, 30, 126, 44, 118);
        cairo_curve_to(cr, 56, 126, 68, 126, 78, 118);
        cairo_curve_to(cr, 90, 126, 102, 118, 114, 122);
        cairo_curve_to(cr, 108, 110, 100, 96, 88, 82);
        cairo_close_path(cr);
        c.fillVertical(rgb(240, 70, 80), rgb(150, 20, 40), 82, 126);
        c.strokePath(rgb(100, 10, 30), 2.4);
        for (double fx : {30.0, 56.0, 82.0}) {
            // The factors of fx - 56 spread the folds with the cloth: the middle one stays
            // straight, while the left one drifts from x = 27.4 to 19.6 and the right one from
            // 84.6 to 92.4.
            cairo_move_to(cr, fx + (fx - 56) * 0.1, 92);
            cairo_curve_to(cr, fx + (fx - 56) * 0.25, 104, fx + (fx - 56) * 0.3, 112, fx + (fx - 56) * 0.4, 118);
            c.strokePath(rgb(130, 20, 40), 1.8, 0.8);
        }
        // The collar spans y = 76 to y = 86 and hides the cape's raw upper edge at 82. The clasp
        // then goes on top of the collar.
        pathRoundRect(cr, 22, 76, 68, 10, 5);
        shade(c, rgb(250, 220, 90), 76, 86, 2);
        pathEllipse(cr, 56, 82, 7, 7);
        shade(c, rgb(255, 200, 40), 75, 89, 2);
    } else if (a == "monocle") {
        // A gold rim with a glint over the right eye, its chain hanging to the side.
        pathEllipse(cr, 75, 56, 15, 15);
        c.setColor(rgb(220, 245, 255), 0.4);
        cairo_fill_preserve(cr);
        c.strokePath(rgb(140, 100, 20), 6);
        // The same ring again, as the previous stroke used up the path. A gold line of 3.4 over a
        // dark one of 6 leaves a dark edge of 1.3 on both sides.
        pathEllipse(cr, 75, 56, 15, 15);
        c.strokePath(rgb(250, 210, 70), 3.4);
        cairo_move_to(cr, 66, 50);
        cairo_curve_to(cr, 68, 45, 72, 43, 76, 43);
        c.strokePath(rgb(255, 255, 255), 2.4, 0.9);
        for (int i = 0; i < 8; ++i) {
            // The beads run down from y = 68 to y = 108. The sine makes the chain swing out by up
            // to 8 units about three fifths of the way down and come back partly, ending near x =
            // 92.
            const double t = i / 7.0;
            pathEllipse(cr, 88 + std::sin(t * 2.6) * 8, 68 + t * 40, 2.4, 2.4);
            shade(c, rgb(250, 210, 70), 66 + t * 40, 70 + t * 40, 1);
        }
    } else if (a == "jetpack") {
        // Two rocket tanks on the back, a strap between them, flames below.
        for (int side = -1; side <= 1; side += 2) {
            // The tank centres are at x = 4 and x = 108, so the inner sides reach under the head,
            // which spans 6 to 106. They look worn on the back when the king is painted after the
            // accessory, as the shop tile does.
            const double tx = 56 + side * 52;
            pathRoundRect(cr, tx - 11, 40, 22, 52, 10);
            c.fillVertical(rgb(230, 235, 245), rgb(140, 150, 170), 40, 92);
            c.strokePath(rgb(70, 80, 100), 2.4);
            cairo_move_to(cr, tx - 11, 30);
            cairo_curve_to(cr, tx - 11, 40, tx + 11, 40, tx + 11, 30);
            cairo_line_to(cr, tx, 18);
            cairo_close_path(cr);
            shade(c, rgb(230, 60, 60), 18, 40, 2);
            cairo_rectangle(cr, tx - 11, 62, 22, 6);
            c.setColor(rgb(230, 60, 60));
            cairo_fill(cr);
            cairo_move_to(cr, tx - 9, 94);
            cairo_curve_to(cr, tx - 12, 108, tx - 2, 116, tx, 128);
            cairo_curve_to(cr, tx + 2, 116, tx + 12, 108, tx + 9, 94);
            cairo_close_path(cr);
            c.fillVertical(rgb(255, 240, 120), rgb(255, 100, 20), 94, 128);
            // The pale core uses the same starting height as the flame but ends at y = 114 instead
            // of 128, so the orange remains visible around and below it.
            cairo_move_to(cr, tx - 4, 94);
            cairo_curve_to(cr, tx - 5, 102, tx, 108, tx, 114);
            cairo_curve_to(cr, tx, 108, tx + 5, 102, tx + 4, 94);
            cairo_close_path(cr);
            c.setColor(rgb(255, 255, 230));
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

namespace {

// x and y are the centre here, unlike for kings and accessories, and s is the size in canvas units
// of a design square running from -50 to 50. A name that matches no branch gives the boxing glove.
void drawWeapon(Canvas& c, const std::string& w, double x, double y, double s) {
    cairo_t* cr = c.cr();
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, s / 100.0, s / 100.0);
    auto part = [&](Rgb col, double y0, double y1) { shade(c, col, y0, y1, 3); };
    if (w == "stone_axe" || w == "hammer") {
        cairo_save(cr);
        // Handle and head are tilted together by 0.6 radians anticlockwise, leaning the head to
        // the left. The inner save keeps the tilt within this branch, and the head comes after the
        // handle to cover its top.
        cairo_rotate(cr, -0.6);
        pathRoundRect(cr, -6, -30, 12, 76, 5);
        part(rgb(170, 110, 60), -30, 46);
        if (w == "stone_axe") {
            cairo_move_to(cr, -4, -36);
            cairo_curve_to(cr, 26, -48, 40, -30, 36, -10);
            cairo_curve_to(cr, 20, -16, 8, -12, -4, -10);
            cairo_close_path(cr);
            part(rgb(170, 170, 180), -48, -10);
        } else {
            pathRoundRect(cr, -30, -44, 60, 28, 6);
            part(rgb(150, 150, 170), -44, -16);
        }
        cairo_restore(cr);
    } else if (w == "wooden_sword") {
        // The transform is already in place, so the shared icon is drawn at the origin with a size
        // of 100 to fill the design square.
        drawIcon(c, "sword", 0, 0, 100);
    } else if (w == "slingshot") {
        cairo_move_to(cr, 0, 44);
        cairo_line_to(cr, 0, 4);
        cairo_line_to(cr, -22, -34);
        // Moving back to the fork starts the second arm as its own line. The three pieces still
        // form one path, so the wide dark stroke and the narrower light one cover the whole Y
        // without a seam at the fork.
        cairo_move_to(cr, 0, 4);
        cairo_line_to(cr, 22, -34);
        cairo_set_line_width(cr, 13);
        c.setColor(rgb(110, 60, 20));
        cairo_stroke_preserve(cr);
        c.strokePath(rgb(180, 110, 50), 8);
        cairo_move_to(cr, -22, -34);
        cairo_curve_to(cr, -10, -8, 10, -8, 22, -34);
        c.strokePath(rgb(230, 60, 60), 3);
    } else if (w == "boomerang") {
        cairo_move_to(cr, -40, 20);
        cairo_curve_to(cr, -30, -30, 0, -40, 40, -30);
        cairo_curve_to(cr, 10, -20, -10, -10, -22, 30);
        cairo_close_path(cr);
        part(rgb(250, 170, 60), -40, 30);
    } else if (w == "magic_wand") {
        cairo_move_to(cr, -30, 40);
        cairo_line_to(cr, 14, -14);
        c.strokePath(rgb(90, 50, 140), 9);
        // The star is centred at (20, -22), beyond the stick's end at (14, -14), and hides that
        // end. The glow follows at half opacity, so it brightens the star instead of lying behind
        // it.
        pathStar(cr, 20, -22, 24, 10, 5);
        part(rgb(255, 220, 60), -46, 2);
        drawGlow(c, 20, -22, 34, rgb(255, 255, 200), 0.5);
    } else if (w == "laser_gun") {
        pathRoundRect(cr, -40, -20, 64, 26, 10);
        part(rgb(110, 210, 250), -20, 6);
        pathRoundRect(cr, 20, -14, 24, 14, 4);
        part(rgb(190, 200, 210), -14, 0);
        pathRoundRect(cr, -30, 2, 18, 34, 6);
        part(rgb(70, 80, 110), 2, 36);
        drawGlow(c, 46, -7, 14, rgb(255, 80, 120));
    } else if (w == "bow") {
        // The limb is an arc of radius 44 around (-20, 0), 1.1 radians to either side, so it
        // bulges to the right, where the arrow points.
        cairo_arc(cr, -20, 0, 44, -1.1, 1.1);
        cairo_set_line_width(cr, 10);
        c.setColor(rgb(110, 60, 20));
        cairo_stroke_preserve(cr);
        c.strokePath(rgb(200, 130, 60), 6);
        // The string's ends repeat the arc's centre, radius and angle so that they meet the tips
        // of the limb, at about (0, -39) and (0, 39). A change to one of those numbers must be
        // made in both places.
        cairo_move_to(cr, -20 + 44 * std::cos(-1.1), 44 * std::sin(-1.1));
        cairo_line_to(cr, -20 + 44 * std::cos(1.1), 44 * std::sin(1.1));
        c.strokePath(rgb(240, 240, 240), 2);
        cairo_move_to(cr, -2, 0);
        cairo_line_to(cr, 40, 0);
        c.strokePath(rgb(120, 80, 40), 4);
        cairo_move_to(cr, 44, 0);
        cairo_line_to(cr, 34, -7);
        cairo_line_to(cr, 34, 7);
        cairo_close_path(cr);
        part(rgb(200, 200, 210), -7, 7);
    } else {  // fist: a boxing glove
        pathEllipse(cr, 0, -6, 32, 30);
        part(rgb(240, 60, 60), -36, 24);
        pathRoundRect(cr, -22, 18, 44, 22, 6);
        part(rgb(250, 250, 250), 18, 40);
        pathEllipse(cr, -14, -18, 8, 6);
        c.setColor({1, 1, 1}, 0.6);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// Box of the 112 x 104 king inside a canvas: centred, scaled to fit, with room above for hats.
void kingBox(const Canvas& c, double& x, double& y, double& scale) {
    // The limits are larger than the king to leave a margin of 10 units at the sides and 28 above.
    // Taking 112 rather than 104 for the height leaves 8 units below. A canvas of 264 x 280 gives
    // a scale of 2, x = 20 and y = 56.
    scale = std::min(c.width() / 132.0, c.height() / 140.0);
    x = (c.width() - 112 * scale) / 2;
    y = c.height() - 112 * scale;
}

// phase runs 0..1 through the raised-arms part of the attack.
void drawDoctor(Canvas& c, double phase, bool attacking) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const double s = std::min(w / 140.0, h / 150.0);
    cairo_save(cr);
    // The origin is the middle of the canvas's bottom edge, so the figure stands on it and heights
    // are negative. The design area is 140 wide and 150 high.
    cairo_translate(cr, w / 2, h);
    cairo_scale(cr, s, s);
    // The half sine wave goes from 0 to 1 at the middle of the attack and back to 0, so the arms
    // start and end in the resting pose without a jump. Outside the attack the phase is ignored.
    const double lift = attacking ? std::sin(phase * M_PI) : 0;
    // rocket saucer
    pathEllipse(cr, 0, -22, 58, 14);
    shade(c, rgb(160, 170, 190), -36, -8, 3);
    pathEllipse(cr, 0, -28, 34, 6);
    c.setColor({1, 1, 1}, 0.5);
    cairo_fill(cr);
    // coat
    pathRoundRect(cr, -30, -84, 60, 56, 18);
    shade(c, rgb(245, 245, 250), -84, -28, 3);
    cairo_move_to(cr, 0, -84);
    cairo_line_to(cr, 0, -34);
    c.strokePath(rgb(170, 170, 190), 2);
    // arms: raised while attacking
    for (int side = -1; side <= 1; side += 2) {
        const double ax = side * 30, ay = -74;
        // At rest the hands are 40 from the middle at y = -56; at full lift they are 46 out at y =
        // -108, about level with the head.
        const double hx = side * (40 + 6 * lift), hy = -56 - 52 * lift;
        cairo_move_to(cr, ax, ay);
        cairo_line_to(cr, hx, hy);
        cairo_set_line_width(cr, 13);
        c.setColor(rgb(120, 120, 140));
        cairo_stroke_preserve(cr);
        c.strokePath(rgb(245, 245, 250), 9);
        pathEllipse(cr, hx, hy, 7, 7);
        shade(c, rgb(120, 220, 120), hy - 7, hy + 7, 2);
    }
    // flask in the right hand glows while attacking
    const double fx = 40 + 6 * lift, fy = -66 - 52 * lift;
    // The flask is tied to the right hand by repeating its formula: the same x, and 10 units
    // higher. If the hand's path changes, fx and fy must change with it, or the flask drifts off.
    cairo_move_to(cr, fx - 4, fy - 16);
    cairo_line_to(cr, fx + 4, fy - 16);
    cairo_line_to(cr, fx + 12, fy + 2);
    cairo_line_to(cr, fx - 12, fy + 2);
    cairo_close_path(cr);
    shade(c, rgb(250, 80, 200), fy - 16, fy + 2, 2);
    // The glow's radius follows the lift too, growing from 18 to 34 at the top of the movement and
    // shrinking again.
    if (attacking) drawGlow(c, fx, fy - 6, 18 + 16 * lift, rgb(255, 120, 240), 0.7);
    // head with goggles and wild hair
    for (int i = 0; i < 7; ++i) {
        // Seven tufts run from 1.05 pi to 1.95 pi, the upper half of an ellipse around the head;
        // tuft 3 sits at the very top, at (0, -138). They precede the head so that it hides their
        // inner sides.
        const double a = M_PI * (1.05 + i * 0.15);
        pathEllipse(cr, std::cos(a) * 30, -112 + std::sin(a) * 26, 9, 9);
        c.setColor(rgb(230, 230, 240));
        cairo_fill_preserve(cr);
        c.strokePath(rgb(150, 150, 170), 2);
    }
    pathEllipse(cr, 0, -108, 27, 26);
    shade(c, rgb(255, 214, 180), -134, -82, 3);
    for (int side = -1; side <= 1; side += 2) {
        pathEllipse(cr, side * 11, -112, 10, 10);
        c.setColor(rgb(180, 230, 255));
        cairo_fill_preserve(cr);
        c.strokePath(rgb(60, 60, 80), 4);
        pathEllipse(cr, side * 11 + 2, -111, 3.5, 3.5);
        c.setColor(attacking ? rgb(230, 0, 60) : rgb(30, 30, 40));
        cairo_fill(cr);
    }
    cairo_move_to(cr, -10, -94);
    // Only the control points change with the mood. At -88 they lie below the mouth's corners at
    // -94 and make a grin; at -96 they lie above and turn the corners slightly down.
    cairo_curve_to(cr, -4, attacking ? -88 : -96, 4, attacking ? -88 : -96, 10, -94);
    c.strokePath(rgb(120, 40, 40), 2.6);
    pathEllipse(cr, 0, -102, 4, 3);
    c.setColor(rgb(240, 150, 130));
    cairo_fill(cr);
    cairo_restore(cr);
}

// Full-size pictures: a king in a colour on the my-room canvas, or one of its accessories.
void wearStyle(Canvas& c, const PictureSpec& s) {
    // A colour takes precedence: if one is given, the accessory is ignored. Both kinds of picture
    // get their placement from kingBox, so on canvases of equal size an accessory picture laid
    // over a king picture lines up.
    double x, y, scale;
    kingBox(c, x, y, scale);
    const std::string acc = s.param("acc");
    if (!s.param("color").empty()) drawKingFull(c, s.param("king", "pandy"), namedColor(s.param("color")), x, y, scale);
    else drawAccessory(c, acc, x, y, scale);
}

}  // namespace

// The functions stored here capture nothing and depend on the canvas and the spec alone. The style
// names are the keys callers look up, and assigning a name already in the map replaces its
// function.
void registerPieceStyles(StyleMap& m) {
    m["half"] = [](Canvas& c, const PictureSpec& s) { drawPieceHalf(c, s.param("color", "red")); };
    m["kinghalf"] = [](Canvas& c, const PictureSpec& s) {
        // drawKingHalf doesn't scale itself, unlike drawPieceHalf, so its 56 x 104 design is
        // stretched to the canvas here. The save and restore keep that stretch out of later
        // drawing.
        cairo_save(c.cr());
        cairo_scale(c.cr(), c.width() / kHalfW, c.height() / kHalfH);
        drawKingHalf(c, s.param("king", "pandy"), namedColor(s.param("color", "yellow")));
        cairo_restore(c.cr());
    };
    // An accessory worn on the board's king: the piece's 112 x 104 box centred in the canvas.
    // The canvas has room around the box for what reaches beyond the head (hats, wings); the
    // sheet keeps only the drawn part.
    m["playacc"] = [](Canvas& c, const PictureSpec& s) {
        drawAccessory(c, s.param("acc"), (c.width() - 112) / 2.0, (c.height() - 104) / 2.0, 1);
    };
    m["wear"] = wearStyle;
    m["character"] = [](Canvas& c, const PictureSpec& s) {
        double x, y, scale;
        kingBox(c, x, y, scale);
        // The glow must come before the king, since it is meant to shine from behind.
        if (s.param("glow") == "1") drawGlow(c, c.width() / 2.0, c.height() * 0.55, c.width() * 0.5, rgb(255, 250, 200), 0.8);
        drawKingFull(c, s.param("king", "pandy"), namedColor(s.param("color", "yellow")), x, y, scale);
        // The accessory reuses the king's placement and is painted last, so it lies over the face
        // and the crown.
        if (!s.param("acc").empty()) drawAccessory(c, s.param("acc"), x, y, scale);
    };
    m["weapon"] = [](Canvas& c, const PictureSpec& s) {
        const double size = std::min(c.width(), c.height()) * 0.9;
        if (s.param("glow") == "1") drawGlow(c, c.width() / 2.0, c.height() / 2.0, size * 0.55, rgb(255, 250, 210), 0.8);
        drawWeapon(c, s.param("weapon", "stone_axe"), c.width() / 2.0, c.height() / 2.0, size);
    };
    // An item's look on the board: the symbol on a glossy badge.
    m["itemstill"] = [](Canvas& c, const PictureSpec& s) {
        // The badge's radius is 0.44 of the shorter side and the icon 1.6 times that radius. On a
        // tile of 100 the badge is 88 wide and the icon about 70, which leaves a rim around it.
        const double cx = c.width() / 2.0, cy = c.height() / 2.0, r = std::min(c.width(), c.height()) * 0.44;
        pathEllipse(c.cr(), cx, cy, r, r);
        c.fillVertical(rgb(255, 255, 255), rgb(220, 220, 235), cy - r, cy + r);
        c.strokePath(rgb(120, 100, 150), 3);
        drawIcon(c, s.param("icon", "star"), cx, cy, r * 1.6);
    };
    // A good in the shop list: an accessory (zoomed on where it is worn), a colour or a weapon.
    m["good"] = [](Canvas& c, const PictureSpec& s) {
        const double w = c.width(), h = c.height();
        drawGlow(c, w / 2, h / 2, std::min(w, h) * 0.5, rgb(255, 250, 215), 0.7);
        // The first parameter present decides what is shown: a weapon wins over a colour, and a
        // colour over an accessory.
        if (!s.param("weapon").empty()) {
            drawWeapon(c, s.param("weapon"), w / 2, h / 2, std::min(w, h) * 0.85);
        } else if (!s.param("color").empty()) {
            // The king takes 0.8 of the tile's width, starting at 0.1. On a tile of 100 x 100 its
            // box reaches from y = 14 to about y = 88.
            drawKingFull(c, "pandy", namedColor(s.param("color")), w * 0.1, h * 0.14, w * 0.8 / 112);
        } else {
            // Accessories differ in size and sit at different heights of the king: what is drawn
            // is measured first, then fitted to most of the tile.
            const std::string a = s.param("acc");
            // What is worn at both sides is shown on a king, so the pair reads as one thing.
            const bool onKing = a == "angelwing" || a == "batwing" || a == "butterfly" || a == "jetpack";
            // Measuring and final painting go through this one function, so the measured bounds
            // apply to exactly what is painted. The king follows the accessory here, which puts
            // wings and tanks behind the head.
            auto draw = [&](Canvas& canvas, double x, double y, double scale) {
                drawAccessory(canvas, a, x, y, scale);
                if (onKing) drawKingFull(canvas, "pandy", namedColor("yellow"), x, y, scale);
            };
            // The trial canvas is drawn at scale 1 with the 112 x 104 box centred: (400 - 112) / 2
            // = 144 and (400 - 104) / 2 = 148. That leaves ample room for hats, capes and wings to
            // be measured uncut.
            Canvas probe(400, 400);
            draw(probe, 144, 148, 1);
            // The bounds start inside out, so the first visible pixel sets all four. x1 stays at
            // -1 if nothing was drawn.
            int x0 = 400, y0 = 400, x1 = -1, y1 = -1;
            const std::vector<uint8_t> px = probe.rgba();
            // A pixel has four bytes and the last is its opacity. Values of 8 or less are skipped,
            // so that a barely visible edge doesn't enlarge the measured area.
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 400; ++x)
                    if (px[(static_cast<size_t>(y) * 400 + x) * 4 + 3] > 8) {
                        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                    }
            // With an unknown or empty accessory there is nothing to fit, and the sizes computed
            // below would be negative. The tile then keeps just its glow.
            if (x1 < 0) return;
            const double drawnW = x1 - x0 + 1, drawnH = y1 - y0 + 1;
            // The longer side is fitted to 0.82 of the tile, but magnified at most 2.4 times. On a
            // tile of 200, something 80 long gets 164 / 80 = 2.05, while something 40 long would
            // get 4.1 and is held at 2.4.
            const double scale = std::min(std::min(w, h) * 0.82 / std::max(drawnW, drawnH), 2.4);
            // The middle of the drawn area, relative to the box's corner in the trial canvas.
            // Bounds of 170 and 229 give 200 - 144 = 56; starting the box 56 times the scale left
            // of the tile's middle centres the drawing. The added 1 is there because both bounds
            // are inclusive.
            const double cx = (x0 + x1 + 1) / 2.0 - 144, cy = (y0 + y1 + 1) / 2.0 - 148;
            draw(c, w / 2 - cx * scale, h / 2 - cy * scale, scale);
        }
    };
    // The king's page laid over the character board: the king on the left, its words on the right.
    m["kinginfo"] = [](Canvas& c, const PictureSpec& s) {
        const double w = c.width(), h = c.height();
        drawGlow(c, w * 0.27, h * 0.45, h * 0.36, rgb(255, 250, 200), 0.8);
        // The king is sized by the height alone, 0.56h wide, and moved left by half of that to
        // centre it on the glow at 0.27w. With h = 200 and w = 400 the scale is 1 and the box
        // starts at x = 52.
        drawKingFull(c, s.param("king", "pandy"), namedColor("yellow"), w * 0.27 - h * 0.28, h * 0.2, h * 0.56 / 112);
        TextStyle t;
        t.size = h * 0.09;
        t.fill = rgb(90, 50, 20);
        c.text(s.text, w * 0.5, h * 0.12, w * 0.44, h * 0.6, t);
    };
    m["doctor"] = [](Canvas& c, const PictureSpec& s) {
        const double t = s.progress();
        // The attack takes up the middle of the run, from 0.2 to 0.9, with rest at both ends. A
        // spec without frames stays in the resting pose.
        const bool attacking = s.frames > 0 && t > 0.2 && t < 0.9;
        // This stretches that span to a phase from 0 to 1: a progress of 0.55 gives 0.5, where the
        // arms are highest. The 0.7 is 0.9 - 0.2 and has to follow if either limit changes.
        drawDoctor(c, (t - 0.2) / 0.7, attacking);
    };
}
