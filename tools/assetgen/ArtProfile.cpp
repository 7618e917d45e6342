// Profile pictures of the simulated friends: a cartoon head and shoulders on a coloured ground,
// each one different and the same on every run (its looks are drawn from its name).
#include <cmath>

#include "Art.h"

namespace {

// The order of colours in these palettes matters: pick turns a draw into an index, so adding,
// removing or moving an entry changes the looks of existing friends.
const Rgb kGrounds[] = {rgb(255, 214, 120), rgb(150, 210, 250), rgb(190, 236, 150), rgb(255, 176, 190),
                        rgb(210, 190, 250), rgb(150, 230, 215), rgb(255, 200, 150), rgb(200, 210, 225)};
const Rgb kSkins[] = {rgb(255, 224, 196), rgb(240, 200, 160), rgb(214, 166, 120), rgb(160, 110, 76)};
const Rgb kHairs[] = {rgb(40, 30, 28), rgb(96, 60, 36), rgb(190, 130, 60), rgb(230, 200, 120), rgb(150, 60, 50),
                      rgb(70, 70, 90)};
const Rgb kShirts[] = {rgb(236, 58, 72), rgb(36, 166, 238), rgb(140, 206, 40), rgb(168, 74, 226),
                       rgb(250, 140, 30), rgb(40, 50, 110), rgb(255, 255, 255)};

// N comes from the array itself, and one call uses up one draw. A draw of 0.5 on eight colours
// gives index 4; the % N turns a draw of exactly 1 into index 0 instead of reading past the end.
template <class T, std::size_t N>
const T& pick(Random& random, const T (&list)[N]) {
    return list[static_cast<std::size_t>(random.next() * N) % N];
}

void hair(Canvas& c, int kind, double cx, double cy, double r, Rgb col) {
    cairo_t* cr = c.cr();
    switch (kind) {
        case 0:  // short: a cap of hair over the top of the head
            // Cairo's y axis points down, so angles from pi to 2 pi run over the upper half;
            // closing the path cuts the cap off with a straight chord.
            cairo_arc(cr, cx, cy, r * 1.06, M_PI * 1.05, M_PI * 1.95);
            cairo_close_path(cr);
            break;
        case 1:  // long: falls behind the shoulders
            pathRoundRect(cr, cx - r * 1.15, cy - r * 1.1, r * 2.3, r * 2.5, r * 0.9);
            break;
        case 2:  // a bun on top
            pathEllipse(cr, cx, cy - r * 1.15, r * 0.45, r * 0.4);
            // Starts a separate figure, so that the arc is not joined to the bun by a line.
            cairo_new_sub_path(cr);
            cairo_arc(cr, cx, cy, r * 1.05, M_PI * 1.0, M_PI * 2.0);
            cairo_close_path(cr);
            break;
        default:  // spiky
            cairo_move_to(cr, cx - r * 1.05, cy);
            for (int i = 0; i <= 6; ++i) {
                double a = M_PI + M_PI * i / 6;
                // Even points hug the head and odd ones stick out, which gives three spikes, at
                // 30, 90 and 150 degrees along the half circle.
                double spike = (i % 2 == 0) ? 1.05 : 1.35;
                cairo_line_to(cr, cx + std::cos(a) * r * spike, cy + std::sin(a) * r * spike);
            }
            cairo_close_path(cr);
            break;
    }
    c.setColor(col);
    cairo_fill(cr);
}

void portraitStyle(Canvas& c, const PictureSpec& s) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // The draws that follow depend on their order: a new one put between them would shift the
    // later choices for a name, so add new traits after the last draw.
    Random random(s.name);
    const Rgb ground = pick(random, kGrounds), skin = pick(random, kSkins), hairColor = pick(random, kHairs),
              shirt = pick(random, kShirts);
    const int hairKind = static_cast<int>(random.next() * 4);
    const bool glasses = random.next() < 0.35, blush = random.next() < 0.5;

    pathRoundRect(cr, 0, 0, w, h, w * 0.12);
    c.fillRadial(lighter(ground, 0.4), ground, w * 0.5, h * 0.35, w * 0.8);
    cairo_new_path(cr);
    cairo_save(cr);
    // The same rounded shape again, now as a clip, so the shoulders cannot spill over the card's
    // lower corners.
    pathRoundRect(cr, 0, 0, w, h, w * 0.12);
    cairo_clip(cr);

    const double cx = w / 2, cy = h * 0.42, r = w * 0.24;
    // Long hair takes two passes: this mass goes down before the shoulders and head, and the later
    // call adds the short cap (kind 0) over the forehead.
    if (hairKind == 1) hair(c, 1, cx, cy, r, hairColor);
    // Shoulders and neck.
    pathEllipse(cr, cx, h * 1.02, w * 0.42, h * 0.3);
    c.setColor(shirt);
    cairo_fill_preserve(cr);
    c.strokePath(darker(shirt, 0.35), w * 0.02);
    pathRoundRect(cr, cx - r * 0.35, cy + r * 0.6, r * 0.7, r * 0.8, r * 0.2);
    c.setColor(darker(skin, 0.1));
    cairo_fill(cr);
    // Head.
    pathEllipse(cr, cx, cy, r, r * 1.05);
    c.setColor(skin);
    cairo_fill_preserve(cr);
    c.strokePath(darker(skin, 0.35), w * 0.015);
    hair(c, hairKind == 1 ? 0 : hairKind, cx, cy, r, hairColor);
    // Eyes, smile, cheeks.
    for (int side : {-1, 1}) {
        pathEllipse(cr, cx + side * r * 0.38, cy + r * 0.08, r * 0.1, r * 0.13);
        c.setColor(rgb(40, 30, 30));
        cairo_fill(cr);
        if (blush) {
            pathEllipse(cr, cx + side * r * 0.58, cy + r * 0.38, r * 0.16, r * 0.09);
            c.setColor(rgb(255, 120, 130), 0.45);
            cairo_fill(cr);
        }
        if (glasses) {
            pathEllipse(cr, cx + side * r * 0.38, cy + r * 0.08, r * 0.26, r * 0.24);
            c.strokePath(rgb(40, 40, 50), w * 0.018);
        }
    }
    cairo_arc(cr, cx, cy + r * 0.3, r * 0.3, M_PI * 0.15, M_PI * 0.85);
    c.strokePath(rgb(150, 60, 60), w * 0.02);
    cairo_restore(cr);
}

}  // namespace

void registerProfileStyles(StyleMap& m) { m["portrait"] = portraitStyle; }
