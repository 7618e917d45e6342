// Animation frames: each style draws frame t (0 at the first frame, 1 at the last) of a motion.
#include <cmath>

#include "Art.h"

namespace {

// Fast at first, then slowing: 0.5 gives 0.75. The curve turns down again past 1, so callers that
// speed up t cap it at 1 first.
double easeOut(double t) { return 1 - (1 - t) * (1 - t); }
// Rises from 0 to 1 at the middle and falls back to 0; input outside 0 to 1 is clamped, giving 0.
double bell(double t) { return std::sin(std::clamp(t, 0.0, 1.0) * M_PI); }

// The measurements every style starts from. It keeps references to the canvas and the spec, so it
// must not outlive the drawing call. The centre comes from the "cx" and "cy" fractions, and r is
// half the shorter side, so shapes sized by r fit a picture that is not square.
struct Frame {
    Canvas& c;
    const PictureSpec& s;
    double t, w, h, cx, cy, r;
    Frame(Canvas& canvas, const PictureSpec& pic)
        : c(canvas), s(pic), t(pic.progress()), w(canvas.width()), h(canvas.height()),
          cx(canvas.width() * pic.number("cx", 0.5)), cy(canvas.height() * pic.number("cy", 0.5)),
          r(std::min(canvas.width(), canvas.height()) / 2.0) {}
    Rgb color(Rgb fallback = {1, 0.85, 0.3}) const { return paramColor(s, "color", fallback); }
};

void burst(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const Rgb col = f.color();
    const int n = static_cast<int>(s.number("count", 10));
    // Dropping the last seven characters gives frames that differ only there the same seed:
    // "pop_03.png" and "pop_04.png" both seed with "pop". Each particle then keeps its angle and
    // speed from frame to frame. A name shorter than seven is used whole, because the subtraction
    // wraps to a huge length that substr cuts back.
    Random rnd(s.name.substr(0, s.name.size() - 7));
    // The opening flash fades to exactly 0 at 0.35, so it ends without a visible jump.
    if (f.t < 0.35) drawGlow(c, f.cx, f.cy, f.r * (0.4 + f.t * 1.6), lighter(col, 0.6), 1 - f.t / 0.35);
    for (int i = 0; i < n; ++i) {
        // Two random draws per particle in every frame, whatever t is. A draw that depended on t
        // would shift the sequence and make the later particles jump.
        const double a = i * 2 * M_PI / n + rnd.range(-0.2, 0.2), speed = rnd.range(0.6, 1.0);
        const double d = f.r * 0.95 * easeOut(f.t) * speed, size = f.r * 0.18 * (1 - f.t * 0.8);
        const double x = f.cx + std::cos(a) * d, y = f.cy + std::sin(a) * d;
        if (s.param("shape") == "dot") pathEllipse(c.cr(), x, y, size, size);
        else pathStar(c.cr(), x, y, size, size * 0.45, 4, a);
        // Squaring t holds the colour longer: halfway through, the alpha is still 0.75.
        c.setColor(i % 2 ? lighter(col, 0.5) : col, 1 - f.t * f.t);
        cairo_fill(c.cr());
    }
}

// Stars twinkling in fixed places. Also called by textPop and character with their own spec, so
// "count" and "color" there apply to the sparkles too.
void sparkle(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const Rgb col = f.color(rgb(255, 250, 200));
    Random rnd(s.name.substr(0, s.name.size() - 7));
    const int n = static_cast<int>(s.number("count", 7));
    for (int i = 0; i < n; ++i) {
        const double x = rnd.range(0.12, 0.88) * f.w, y = rnd.range(0.12, 0.88) * f.h, phase = rnd.next();
        // Each star runs the same cycle from its own starting phase. With t 0.7 and phase 0.6 the
        // sum wraps to 0.3, a brightness of about 0.81. Because of the wrap, t 0 and t 1 look
        // alike and the animation can loop.
        const double k = bell(std::fmod(f.t + phase, 1.0));
        const double size = f.r * rnd.range(0.12, 0.24) * k;
        // Skips stars under half a pixel. This comes after the star's last random draw, so
        // skipping one does not move the others.
        if (size < 0.5) continue;
        drawGlow(c, x, y, size * 1.6, col, 0.5 * k);
        pathStar(c.cr(), x, y, size, size * 0.25, 4);
        c.setColor({1, 1, 1}, k);
        cairo_fill(c.cr());
    }
}

void ring(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const Rgb col = f.color(rgb(255, 255, 255));
    const int rings = static_cast<int>(s.number("rings", 2));
    for (int i = 0; i < rings; ++i) {
        // Each ring starts 0.2 after the one before. The second is therefore only at 0.8 on the
        // last frame and still shows at an alpha of 0.2.
        const double t = f.t - i * 0.2;
        if (t < 0 || t > 1) continue;
        pathEllipse(c.cr(), f.cx, f.cy, f.r * 0.95 * easeOut(t), f.r * 0.95 * easeOut(t) * f.h / f.w * f.w / f.h);
        // The added 1 keeps the line from thinning to nothing while the ring is still fading.
        c.strokePath(col, f.r * 0.12 * (1 - t) + 1, 1 - t);
    }
    drawGlow(c, f.cx, f.cy, f.r * 0.5 * (1 - f.t), lighter(col, 0.5), 1 - f.t);
}

void explosion(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    Random rnd(s.name.substr(0, s.name.size() - 7));
    // Growth is complete at t 0.625; the cap keeps the cloud from shrinking again after that.
    const double grow = easeOut(std::min(1.0, f.t * 1.6));
    const double fade = f.t < 0.5 ? 1 : 1 - (f.t - 0.5) / 0.5;
    // smoke
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4 + rnd.range(-0.3, 0.3);
        const double d = f.r * 0.55 * grow;
        // The eight puffs sit about 45 degrees apart and drift upwards by as much as a fifth of r.
        // They are drawn first, so the glows and debris lie over them.
        pathEllipse(c.cr(), f.cx + std::cos(a) * d, f.cy + std::sin(a) * d - f.t * f.r * 0.2, f.r * 0.3 * grow, f.r * 0.3 * grow);
        c.setColor(mix(rgb(255, 160, 40), rgb(120, 110, 110), f.t), 0.75 * fade);
        cairo_fill(c.cr());
    }
    drawGlow(c, f.cx, f.cy, f.r * (0.3 + 0.7 * grow), rgb(255, 200, 60), fade);
    drawGlow(c, f.cx, f.cy, f.r * 0.5 * grow * (1 - f.t), rgb(255, 255, 230), 1 - f.t);
    // debris
    for (int i = 0; i < 10; ++i) {
        // Direction and reach come from the shared seed, so a piece of debris flies along one
        // straight line through all the frames.
        const double a = rnd.range(0, 2 * M_PI), d = f.r * rnd.range(0.5, 0.95) * easeOut(f.t);
        pathEllipse(c.cr(), f.cx + std::cos(a) * d, f.cy + std::sin(a) * d, 3 * (1 - f.t) + 1, 3 * (1 - f.t) + 1);
        c.setColor(rgb(255, 240, 150), 1 - f.t);
        cairo_fill(c.cr());
    }
}

// Adds a jagged line to the current path by moving the midpoint at random and treating both halves
// the same way with half the spread. A depth of 4 gives 16 segments. It only adds line ends, so
// the caller must first move to the start. The end point is always hit exactly.
void boltPath(cairo_t* cr, Random& rnd, double x0, double y0, double x1, double y1, double spread, int depth) {
    if (depth == 0) {
        cairo_line_to(cr, x1, y1);
        return;
    }
    // Sideways jitter is much stronger than vertical, so a bolt heading down zigzags without
    // doubling back much.
    const double mx = (x0 + x1) / 2 + rnd.range(-spread, spread), my = (y0 + y1) / 2 + rnd.range(-spread, spread) * 0.3;
    boltPath(cr, rnd, x0, y0, mx, my, spread / 2, depth - 1);
    boltPath(cr, rnd, mx, my, x1, y1, spread / 2, depth - 1);
}

void bolt(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const Rgb col = f.color(rgb(150, 230, 255));
    Random rnd(s.name);  // a new shape every frame
    // Longer animations peak near t 0.42 and then dim to 0.3, never to nothing. With one or two
    // frames the bolt stays at full strength.
    const double fade = s.frames > 2 ? bell(std::min(1.0, f.t * 1.2)) * 0.7 + 0.3 : 1;
    for (int k = 0; k < 2; ++k) {
        cairo_move_to(c.cr(), f.cx + rnd.range(-f.w * 0.2, f.w * 0.2), 0);
        boltPath(c.cr(), rnd, f.cx, 0, f.cx + rnd.range(-f.w * 0.2, f.w * 0.2), f.h, f.w * 0.35, 4);
        cairo_set_line_width(c.cr(), std::max(3.0, f.w * 0.1));
        c.setColor(col, 0.5 * fade);
        // Preserving the path lets the thin white core follow exactly the same zigzag as the
        // coloured stroke.
        cairo_stroke_preserve(c.cr());
        c.strokePath({1, 1, 1}, std::max(1.5, f.w * 0.035), fade);
    }
    drawGlow(c, f.cx, f.h * 0.8, f.r * 0.7, col, 0.5 * fade);
}

void swirl(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const Rgb col = f.color(rgb(170, 80, 255));
    // The hole opens from about 16 percent of its full size at t 0, is widest near 0.39 and has
    // closed by about 0.83.
    const double size = f.r * 0.95 * bell(std::min(1.0, f.t * 1.15 + 0.05));
    pathEllipse(c.cr(), f.cx, f.cy, size, size);
    // Opaque at the centre and transparent at the rim. The radius is held at 1 or more, as size
    // reaches 0 once the hole has closed.
    c.fillRadial(rgb(5, 0, 15), col, f.cx, f.cy, std::max(1.0, size), 1, 0);
    cairo_new_path(c.cr());
    for (int arm = 0; arm < 4; ++arm) {
        // Starts each arm afresh; otherwise a line would join the outer end of one arm to the
        // inner end of the next.
        cairo_new_sub_path(c.cr());
        for (int i = 0; i <= 24; ++i) {
            // Over the animation the arms make three full turns, while u bends each one by 3.5
            // radians from its inner to its outer end.
            const double u = i / 24.0, a = arm * M_PI / 2 + f.t * 6 * M_PI + u * 3.5, rr = size * (0.1 + 0.9 * u);
            cairo_line_to(c.cr(), f.cx + std::cos(a) * rr, f.cy + std::sin(a) * rr);
        }
    }
    c.strokePath(lighter(col, 0.6), std::max(1.0, f.r * 0.06), 0.8);
}

void splash(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const Rgb col = f.color(rgb(255, 100, 200));
    Random rnd(s.name.substr(0, s.name.size() - 7));
    const double fade = f.t < 0.6 ? 1 : 1 - (f.t - 0.6) / 0.4;
    // The central blob is full size by t 0.5, shortly before the fade starts at 0.6.
    const double blob = f.r * 0.45 * easeOut(std::min(1.0, f.t * 2));
    pathEllipse(c.cr(), f.cx, f.cy, blob, blob * 0.8);
    c.setColor(col, 0.85 * fade);
    cairo_fill(c.cr());
    for (int i = 0; i < 9; ++i) {
        const double a = rnd.range(0, 2 * M_PI), d = f.r * rnd.range(0.5, 0.9) * easeOut(f.t), size = f.r * rnd.range(0.06, 0.14);
        // The squared t term pulls the drops down slowly at first and then faster, like gravity,
        // while their outward flight slows.
        pathEllipse(c.cr(), f.cx + std::cos(a) * d, f.cy + std::sin(a) * d + f.t * f.t * f.r * 0.3, size, size);
        c.setColor(lighter(col, 0.2), fade);
        cairo_fill(c.cr());
    }
}

void flames(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const double fade = bell(std::min(1.0, f.t * 1.1));
    for (int i = 0; i < 4; ++i) {
        // Two whole flickers per animation, so the first and last frames are in the same phase.
        // The 1.7 offset keeps neighbouring flames out of step.
        const double phase = f.t * 2 * M_PI * 2 + i * 1.7;
        const double x = f.w * (0.18 + i * 0.22), height = f.h * (0.45 + 0.2 * std::sin(phase)) * fade;
        if (height < 2) continue;
        cairo_save(c.cr());
        // The icon is drawn about its centre, so raising it by half its height keeps the base on
        // the lower edge as the flame grows and shrinks.
        cairo_translate(c.cr(), x, f.h - height * 0.5);
        drawIcon(c, s.param("icon", "fire"), 0, 0, height);
        cairo_restore(c.cr());
    }
}

void iceGrow(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    // The crystals stop growing at two thirds of the way, just before the fade starts at 0.7.
    const double g = easeOut(std::min(1.0, f.t * 1.5)), fade = f.t < 0.7 ? 1 : 1 - (f.t - 0.7) / 0.3;
    for (int i = 0; i < 6; ++i) {
        const double a = i * M_PI / 3 + 0.3;
        cairo_save(c.cr());
        cairo_translate(c.cr(), f.cx + std::cos(a) * f.r * 0.35 * g, f.cy + std::sin(a) * f.r * 0.35 * g);
        // The extra quarter turn points each diamond's long axis outwards from the centre.
        cairo_rotate(c.cr(), a + M_PI / 2);
        pathDiamond(c.cr(), 0, 0, f.r * 0.3 * g + 1, f.r * 0.7 * g + 1);
        // The gradient range is in the crystal's own turned coordinates, so the light end turns
        // with it.
        c.fillVertical(rgb(240, 252, 255), rgb(120, 200, 250), -f.r * 0.35, f.r * 0.35, 0.85 * fade);
        c.strokePath(rgb(60, 150, 220), 1.5, fade);
        cairo_restore(c.cr());
    }
    drawGlow(c, f.cx, f.cy, f.r * 0.6, rgb(220, 245, 255), 0.6 * fade);
}

void shatter(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    Random rnd(s.name.substr(0, s.name.size() - 7));
    for (int i = 0; i < 10; ++i) {
        // The shards burst outwards at easing speed; the squared term in the translation below
        // adds a growing fall.
        const double a = rnd.range(0, 2 * M_PI), d = f.r * 0.8 * easeOut(f.t) * rnd.range(0.4, 1);
        cairo_save(c.cr());
        cairo_translate(c.cr(), f.cx + std::cos(a) * d, f.cy + std::sin(a) * d + f.t * f.t * f.r * 0.4);
        cairo_rotate(c.cr(), a + f.t * 5);
        // Drawn for every shard in every frame, so a shard keeps its size and the sequence stays
        // in step for the next one.
        const double size = f.r * rnd.range(0.12, 0.22);
        cairo_move_to(c.cr(), 0, -size);
        cairo_line_to(c.cr(), size * 0.8, size * 0.6);
        cairo_line_to(c.cr(), -size * 0.7, size * 0.4);
        cairo_close_path(c.cr());
        c.fillVertical(rgb(240, 252, 255), rgb(130, 210, 250), -size, size, 1 - f.t);
        c.strokePath(rgb(60, 150, 220), 1.2, 1 - f.t);
        cairo_restore(c.cr());
    }
    // A flash at the moment of breaking, drawn over the shards and faded to 0 at t 0.3.
    if (f.t < 0.3) drawGlow(c, f.cx, f.cy, f.r * 0.8, rgb(230, 250, 255), 1 - f.t / 0.3);
}

// The swish of a spinning piece: arcs of the colour sweeping round its centre.
void spinSwish(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const Rgb col = f.color(rgb(255, 255, 255));
    const double dir = s.param("dir") == "left" ? -1 : 1;
    // One full turn per animation. The left spin runs through decreasing angles and starts on the
    // opposite side.
    const double a0 = dir * f.t * 2 * M_PI + (dir < 0 ? M_PI : 0);
    const double alpha = 1 - f.t * 0.8;
    for (int k = 0; k < 2; ++k) {
        const double rr = f.r * (0.62 + k * 0.28);
        // An arc is joined to any current point by a straight line, so the path is emptied first.
        cairo_new_path(c.cr());
        // Each direction needs its own call: cairo_arc only goes through increasing angles, so
        // with a lower end angle it would draw the long way round, about 4.7 radians instead of
        // 1.6.
        if (dir > 0) cairo_arc(c.cr(), f.cx, f.cy, rr, a0, a0 + 1.6);
        else cairo_arc_negative(c.cr(), f.cx, f.cy, rr, a0, a0 - 1.6);
        cairo_set_line_width(c.cr(), f.r * 0.16);
        c.setColor(lighter(col, 0.2), alpha * 0.8);
        cairo_stroke_preserve(c.cr());
        c.strokePath({1, 1, 1}, f.r * 0.06, alpha);
    }
    // The star rides on the leading tip of the outer arc, whose radius is 0.62 plus 0.28, or 0.9
    // of r.
    const double sx = f.cx + std::cos(a0 + 1.6 * dir) * f.r * 0.9, sy = f.cy + std::sin(a0 + 1.6 * dir) * f.r * 0.9;
    pathStar(c.cr(), sx, sy, f.r * 0.16, f.r * 0.05, 4);
    c.setColor({1, 1, 1}, alpha);
    cairo_fill(c.cr());
}

// The hint marker: a glowing frame round the cell, breathing.
void pulse(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const Rgb col = f.color(rgb(255, 255, 120));
    // Starts and ends at 0.5, so the breathing loops without a jump.
    const double k = 0.5 + 0.5 * std::sin(f.t * 2 * M_PI);
    // At its brightest the frame has inset 2 and width 4, so the outer half of the line just
    // reaches the picture's edge. At its dimmest it draws in to inset 5 and width 2.
    const double inset = 2 + 3 * (1 - k);
    pathRoundRect(c.cr(), inset, inset, f.w - 2 * inset, f.h - 2 * inset, f.r * 0.3);
    c.strokePath(col, 2 + 2 * k, 0.5 + 0.5 * k);
    pathRoundRect(c.cr(), inset, inset, f.w - 2 * inset, f.h - 2 * inset, f.r * 0.3);
    c.setColor(col, 0.15 * k);
    cairo_fill(c.cr());
}

void textPop(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    std::string text = s.text;
    const std::string second = s.param("second");
    double t = f.t;
    // With "second" set, the text before the bar shows in the first half and the text after it
    // from 0.5 on. The value of "second" itself is not drawn; it only has to be non-empty.
    if (!second.empty()) {
        const size_t bar = text.find('|');
        if (t >= 0.5 && bar != std::string::npos) text = text.substr(bar + 1);
        else if (bar != std::string::npos) text = text.substr(0, bar);
        // Runs the pop at double speed so that it is played for both words. The modulus just above
        // 1 sends the last frame to 0.9999 instead of back to 0, so the second word ends its pop
        // rather than restarting it.
        t = std::fmod(t * 2, 1.0001);
    }
    // Grows from 0.3 to 1.2 by t 0.25, settles to 1 by 0.4 and stays there. The pieces meet at
    // their borders, so the size does not jump.
    const double scale = t < 0.25 ? 0.3 + 0.9 * (t / 0.25) : t < 0.4 ? 1.2 - 0.2 * (t - 0.25) / 0.15 : 1.0;
    // Fades over the last fifth. A "fade" of 0 keeps the text opaque to the end, and 1 lets it
    // vanish.
    const double alpha = t > 0.8 ? 1 - (t - 0.8) / 0.2 * s.number("fade", 1) : 1;
    const Rgb col = f.color(rgb(255, 220, 40));
    cairo_save(c.cr());
    // Moving the origin to the centre before scaling makes the text grow from the middle of the
    // picture.
    cairo_translate(c.cr(), f.w / 2, f.h / 2);
    cairo_scale(c.cr(), scale, scale);
    TextStyle style;
    style.size = s.number("size", f.h * 0.5);
    style.fill = col;
    style.outline = darker(col, 0.7);
    style.outlineWidth = style.size * 0.09;
    style.alpha = alpha;
    c.text(text, -f.w / 2, -f.h / 2, f.w, f.h, style);
    cairo_restore(c.cr());
    // Drawn after the restore, so the pop's scaling does not apply. The sparkles follow the time
    // of the whole animation, not the doubled time of one word.
    if (t < 0.5) sparkle(c, s);
}

// The doctor's shot: a long wavy beam, texture stretched by the board to the distance.
void shot(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const Rgb col = f.color(rgb(255, 60, 120));
    const double head = f.h * easeOut(f.t);
    cairo_new_path(c.cr());
    // The beam is a polyline with a point every 4 pixels down to the head. The t term moves the
    // wave along the beam from frame to frame.
    for (double y = 0; y <= head; y += 4) cairo_line_to(c.cr(), f.cx + std::sin(y * 0.05 + f.t * 20) * f.w * 0.2, y);
    cairo_set_line_width(c.cr(), f.w * 0.7);
    c.setColor(col, 0.5);
    cairo_stroke_preserve(c.cr());
    c.strokePath({1, 1, 1}, f.w * 0.25, 0.95);
    drawGlow(c, f.cx, head, f.w * 0.9, lighter(col, 0.4), 1);
}

void smoke(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    for (int i = 0; i < 5; ++i) {
        // Five puffs a fifth of a cycle apart; a finished one wraps back to the start. At t 0.5
        // puff 3 gives 1.1, which becomes 0.1.
        const double u = std::fmod(f.t + i / 5.0, 1.0);
        const double y = f.h * 0.12 + u * f.h * 0.8, size = f.w * (0.12 + 0.25 * u);
        pathEllipse(c.cr(), f.cx + std::sin(i * 2.3 + u * 3) * f.w * 0.12, y, size, size);
        // The fire colour has turned to grey by u 0.4, and alpha reaches 0 as u nears 1, so a puff
        // is invisible when it wraps.
        c.setColor(mix(rgb(255, 200, 80), rgb(220, 220, 230), std::min(1.0, u * 2.5)), 0.85 * (1 - u));
        cairo_fill(c.cr());
    }
    // Drawn last to cover the place where new puffs appear.
    drawGlow(c, f.cx, f.h * 0.1, f.w * 0.3, rgb(255, 230, 120), 0.9);
}

void orb(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const Rgb col = f.color(rgb(255, 100, 230));
    // The orb charges up from 40 percent of its radius to the full radius.
    const double k = 0.4 + 0.6 * f.t;
    drawGlow(c, f.cx, f.cy, f.r * k, col, 1);
    drawGlow(c, f.cx, f.cy, f.r * k * 0.45, {1, 1, 1}, 1);
    for (int i = 0; i < 6; ++i) {  // sparks drawn inwards
        // The sparks close in from 1.1 r to 0.2 r while turning 3 radians, so they spiral inwards.
        const double a = i * M_PI / 3 + f.t * 3, d = f.r * (1 - f.t) * 0.9 + f.r * 0.2;
        pathEllipse(c.cr(), f.cx + std::cos(a) * d, f.cy + std::sin(a) * d, 2, 2);
        c.setColor({1, 1, 1}, 0.9);
        cairo_fill(c.cr());
    }
}

// One confetti paper turning over: white, tinted by the game.
void paper(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const double flip = std::cos(f.t * 2 * M_PI);
    cairo_save(c.cr());
    cairo_translate(c.cr(), f.cx, f.cy);
    // Half a turn is enough to loop, since the centred rectangle looks the same upside down and
    // the flip is also back at 1.
    cairo_rotate(c.cr(), f.t * M_PI);
    // Narrowing the width imitates the turn in depth. The floor of 0.08 matters: a scale of 0
    // cannot be inverted and puts the cairo context into an error state that stops further
    // drawing.
    cairo_scale(c.cr(), std::max(0.08, std::fabs(flip)), 1);
    pathRoundRect(c.cr(), -f.w * 0.3, -f.h * 0.42, f.w * 0.6, f.h * 0.84, 2);
    // A negative flip means that the back is showing, which is drawn slightly darker.
    c.setColor(flip > 0 ? Rgb{1, 1, 1} : Rgb{0.82, 0.82, 0.82});
    cairo_fill(c.cr());
    cairo_restore(c.cr());
}

// Bonus-time lights chasing along one edge of the board frame.
void edgeLights(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const std::string side = s.param("side", "left");
    const int n = 12;
    const double band = f.w * 0.07;
    for (int i = 0; i < n; ++i) {
        // The half step centres the twelve lights along the edge, keeping the first and last away
        // from the corners.
        const double u = (i + 0.5) / n;
        double x, y;
        // A side other than "left", "right" or "upper" is drawn along the bottom edge.
        if (side == "left") x = band, y = f.h * u;
        else if (side == "right") x = f.w - band, y = f.h * u;
        else if (side == "upper") x = f.w * u, y = band;
        else x = f.w * u, y = f.h - band;
        // Four waves fit along the edge, one for every three lights. They move on by two whole
        // waves during the animation, so it loops.
        const double k = 0.5 + 0.5 * std::sin((u * 4 - f.t * 2) * 2 * M_PI);
        const Rgb cols[] = {rgb(255, 80, 80), rgb(255, 220, 40), rgb(80, 220, 255), rgb(120, 255, 120)};
        drawGlow(c, x, y, band * (0.8 + 0.6 * k), cols[i % 4], 0.6 + 0.4 * k);
        pathStar(c.cr(), x, y, band * 0.55 * (0.6 + 0.4 * k), band * 0.18, 4);
        c.setColor({1, 1, 1}, 0.9);
        cairo_fill(c.cr());
    }
}

// The clock character: the king leaning back on the timer string.
void pullClock(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const double lean = std::sin(f.t * 2 * M_PI) * 0.12;
    cairo_save(c.cr());
    // The pivot is at the bottom middle, so the king rocks on his feet.
    cairo_translate(c.cr(), f.w * 0.5, f.h);
    // The angle stays between -0.27 and -0.03, so he always leans left, away from the string on
    // the right.
    cairo_rotate(c.cr(), -0.15 + lean);
    drawKingFull(c, s.param("king", "pandy"), namedColor(s.param("color", "yellow")), -f.w * 0.35, -f.h * 0.9,
                 f.w * 0.7 / 112.0);
    cairo_restore(c.cr());
    cairo_move_to(c.cr(), f.w * 0.62, f.h * 0.55);
    // The string is drawn outside the king's rotation; only its far end moves, by up to 2.4 pixels
    // with the lean.
    cairo_line_to(c.cr(), f.w, f.h * 0.5 + lean * 20);
    c.strokePath(rgb(190, 140, 80), 5);
}

// One arm of the cross fire: a flame tongue from the left edge, longer frame by frame.
void crossArm(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    // The cast avoids integer division. The floor of 8 percent gives early frames a visible stub
    // and keeps len above 0 for the divisions by it below.
    const double len = f.w * std::max(0.08, double(s.frame) / s.frames);
    cairo_t* cr = c.cr();
    cairo_move_to(cr, 0, f.h * 0.2);
    // Traces the upper edge out to the tip; the next loop comes back along the lower edge, so
    // closing the path gives one outline. Apart from the ripple, the edges narrow from 0.22 and
    // 0.78 of the height to 0.47 and 0.53.
    for (double x = 0; x <= len; x += 6)
        cairo_line_to(cr, x, f.h * (0.22 + 0.08 * std::sin(x * 0.15 + s.frame)) + (x / len) * f.h * 0.25);
    for (double x = len; x >= 0; x -= 6)
        cairo_line_to(cr, x, f.h * (0.78 - 0.08 * std::sin(x * 0.13 + s.frame)) - (x / len) * f.h * 0.25);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, len, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 0.85, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 0.7, 0.1, 0.95);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.25, 0.05, 0.6);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // Releases the reference gained by creating the pattern; the context holds its own since
    // cairo_set_source.
    cairo_pattern_destroy(p);
    drawGlow(c, len * 0.3, f.h / 2, f.h * 0.4, rgb(255, 255, 220), 0.8);
}

// A piece melting under paint: the colour running down in drips.
void melt(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const Rgb col = f.color(rgb(255, 100, 100));
    const double sag = 0.15 + 0.25 * f.t;
    cairo_t* cr = c.cr();
    cairo_move_to(cr, f.w * 0.1, f.h * 0.2);
    cairo_curve_to(cr, f.w * 0.3, f.h * 0.05, f.w * 0.7, f.h * 0.05, f.w * 0.9, f.h * 0.2);
    // Goes from right to left because the top curve ends on the right; the other order would make
    // the outline cross itself.
    for (int i = 4; i >= 0; --i) {
        // The sine gives each drip its own fixed share of the sag, so they lengthen at different
        // rates. At t 1 the longest possible drip value is 0.95 of the height.
        const double x = f.w * (0.1 + 0.2 * i), drip = f.h * (0.55 + sag * (0.6 + 0.4 * std::sin(i * 2.1)));
        cairo_line_to(cr, x + f.w * 0.05, drip - f.h * 0.1);
        cairo_curve_to(cr, x + f.w * 0.05, drip + f.h * 0.06, x - f.w * 0.05, drip + f.h * 0.06, x - f.w * 0.05, drip - f.h * 0.1);
    }
    cairo_close_path(cr);
    c.fillVertical(lighter(col, 0.35), darker(col, 0.1), 0, f.h);
    c.strokePath(darker(col, 0.55), 2);
    pathEllipse(cr, f.w * 0.32, f.h * 0.22, f.w * 0.1, f.h * 0.05);
    c.setColor({1, 1, 1}, 0.6);
    cairo_fill(cr);
}

// A board item: its symbol on a badge, breathing, with a sparkle circling it.
void itemAnim(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const double k = 1 + 0.07 * std::sin(f.t * 2 * M_PI);
    const std::string icon = s.param("icon", "star");
    // Only the exact value "0" leaves out the badge; the icon and the circling star are drawn
    // either way.
    const bool clear = s.param("badge", "1") == "0";
    const Rgb badge = paramColor(s, "color", rgb(255, 255, 255));
    if (!clear) {
        pathEllipse(c.cr(), f.cx, f.cy, f.r * 0.86 * k, f.r * 0.86 * k);
        // The gradient spans the unscaled radius, so the shading stays still while the badge
        // breathes.
        c.fillVertical(lighter(badge, 0.5), badge, f.cy - f.r, f.cy + f.r);
        c.strokePath(darker(badge, 0.55), 2.2);
    }
    drawIcon(c, icon, f.cx, f.cy, f.r * 1.35 * k);
    const double a = f.t * 2 * M_PI;
    const double sx = f.cx + std::cos(a) * f.r * 0.8, sy = f.cy + std::sin(a) * f.r * 0.8;
    pathStar(c.cr(), sx, sy, f.r * 0.2, f.r * 0.06, 4);
    c.setColor({1, 1, 1}, 0.95);
    cairo_fill(c.cr());
}

// A stroke of lightning along the current path: a wide coloured glow, a narrower one, a white core.
void lightningStroke(Canvas& c, Rgb glow, double width, double alpha) {
    // The path must be ready before the call. The strokes go from widest to narrowest so that each
    // lies over the last: a width of 10 gives 32, 16 and 5.5. The round joins and caps stay set on
    // the context afterwards.
    cairo_t* cr = c.cr();
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, width * 3.2);
    c.setColor(glow, 0.22 * alpha);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, width * 1.6);
    c.setColor(lighter(glow, 0.4), 0.55 * alpha);
    cairo_stroke_preserve(cr);
    c.strokePath({1, 1, 1}, width * 0.55, alpha);
}

// The screen lit by a thunderbolt: the first frame the strike itself (a forked bolt from the top,
// the sky bright around it), the second its afterglow with a fainter bolt.
void flash(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    cairo_t* cr = c.cr();
    // Odd frame numbers are strikes and even ones afterglow.
    const bool strike = s.frame % 2;
    const double strength = strike ? 1 : 0.55;
    // The whole name is the seed, so frames with different names get differently shaped bolts.
    Random rnd(s.name);
    const double top = f.w * rnd.range(0.35, 0.65);
    cairo_rectangle(cr, 0, 0, f.w, f.h);
    c.fillRadial(strike ? rgb(255, 255, 255) : rgb(200, 220, 255), strike ? rgb(110, 150, 255) : rgb(40, 50, 130), top,
                 f.h * 0.1, f.h * 1.05, strike ? 0.8 : 0.5, strike ? 0.18 : 0.12);
    cairo_new_path(cr);
    // The main bolt down most of the screen, and forks leaving it.
    const double bottom = f.w * rnd.range(0.3, 0.7), end = f.h * rnd.range(0.78, 0.92);
    // Starting 4 pixels above the picture hides the round cap at the top of the bolt.
    cairo_move_to(cr, top, -4);
    boltPath(cr, rnd, top, -4, bottom, end, f.w * 0.3, 5);
    lightningStroke(c, rgb(150, 200, 255), std::max(2.0, f.w * 0.022), strength);
    for (int k = 0; k < 3; ++k) {
        const double t = rnd.range(0.2, 0.65);
        // The fork starts near the straight line between the bolt's ends, not on its jagged path,
        // with a small sideways shift. At t 0.5 that is halfway down the bolt.
        const double x0 = top + (bottom - top) * t + rnd.range(-f.w * 0.06, f.w * 0.06), y0 = end * t;
        // Forks alternate left, right, left, so they do not all leave on one side.
        const double x1 = x0 + rnd.range(0.18, 0.32) * f.w * (k % 2 ? 1 : -1), y1 = y0 + f.h * rnd.range(0.12, 0.22);
        cairo_move_to(cr, x0, y0);
        boltPath(cr, rnd, x0, y0, x1, y1, f.w * 0.12, 3);
        lightningStroke(c, rgb(150, 200, 255), std::max(1.2, f.w * 0.011), strength * 0.8);
    }
    drawGlow(c, bottom, end, f.r * 0.45, rgb(200, 230, 255), 0.6 * strength);
}

void bounceIcon(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const double hop = std::fabs(std::sin(f.t * M_PI * s.number("hops", 1)));
    // On the ground the icon is 1.12 wide and 0.88 high; at the top of a hop both are 1. The
    // height factor below is 2 minus this one.
    const double squash = 1 + 0.12 * (1 - hop);
    cairo_save(c.cr());
    cairo_translate(c.cr(), f.cx, f.cy - hop * f.h * 0.14);
    cairo_scale(c.cr(), squash, 2 - squash);
    drawIcon(c, s.param("icon", "star"), 0, 0, std::min(f.w, f.h) * s.number("scale", 0.72));
    cairo_restore(c.cr());
    if (s.param("shine") == "1") {
        pathStar(c.cr(), f.w * 0.72, f.h * 0.3, f.r * 0.25 * bell(f.t), f.r * 0.06, 4);
        c.setColor({1, 1, 1}, bell(f.t));
        cairo_fill(c.cr());
    }
}

void giftBox(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    // Three full swings that start at up to 0.2 radians and die away to stillness on the last
    // frame.
    const double shake = std::sin(f.t * 6 * M_PI) * (1 - f.t) * 0.2;
    cairo_save(c.cr());
    cairo_translate(c.cr(), f.cx, f.cy);
    cairo_rotate(c.cr(), shake);
    drawIcon(c, "gift", 0, 0, std::min(f.w, f.h) * 0.8);
    cairo_restore(c.cr());
}

void rotatingRays(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    cairo_save(c.cr());
    cairo_translate(c.cr(), f.cx, f.cy);
    cairo_rotate(c.cr(), f.t * M_PI / 4);
    // Moves the origin back after the turn, so the style can draw in normal picture coordinates
    // and still rotate about the centre.
    cairo_translate(c.cr(), -f.cx, -f.cy);
    // A copy with only the style changed, so the still picture uses the same parameters. It is
    // drawn through the style table, under the rotation set above. The name "rays" has to be
    // registered by another style set; without it nothing is drawn and the error is dropped.
    PictureSpec still = s;
    still.style = "rays";
    std::string error;
    drawPicture(c, still, error);
    cairo_restore(c.cr());
}

void loadingWords(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    std::string text = s.text;
    // Frames 1 to 4 add none, one, two and three dots, and frame 5 starts again with none.
    for (int i = 0; i < (s.frame - 1) % 4; ++i) text += ".";
    TextStyle style;
    style.size = f.h * 0.5;
    style.fill = rgb(255, 255, 255);
    style.outline = rgb(90, 50, 20);
    style.outlineWidth = 3;
    c.text(text, 0, 0, f.w, f.h, style);
}

void character(Canvas& c, const PictureSpec& s) {
    Frame f(c, s);
    const double hop = std::fabs(std::sin(f.t * M_PI * s.number("hops", 1)));
    // Fits a 132 by 140 area into the picture, which leaves room around the 112 wide king for the
    // hop.
    const double scale = std::min(f.w / 132.0, f.h / 140.0);
    const std::string mode = s.param("mode");
    if (mode == "unlock") drawGlow(c, f.cx, f.cy, f.r * (0.5 + f.t * 0.5), rgb(255, 250, 190), bell(f.t));
    drawKingFull(c, s.param("king", "pandy"), namedColor(s.param("color", "yellow")), (f.w - 112 * scale) / 2,
                 f.h - 112 * scale - hop * f.h * 0.1, scale);
    // The eyes are closed for two neighbouring frames in ten, such as 10 and 11, then 20 and 21.
    if (mode == "eye" && s.frame % 10 < 2) {  // a blink now and then
        for (int side = 0; side < 2; ++side) {
            // The eyes are at 37 and 75 in the king's box, 19 either side of its middle at 56.
            const double ex = (f.w - 112 * scale) / 2 + (side ? 75 : 37) * scale, ey = f.h - 112 * scale + 56 * scale;
            pathEllipse(c.cr(), ex, ey, 9 * scale, 11 * scale);
            // The lid takes the body colour to cover the open eye, and the dark line then marks
            // the closed one.
            c.setColor(namedColor(s.param("color", "yellow")));
            cairo_fill(c.cr());
            cairo_move_to(c.cr(), ex - 8 * scale, ey);
            cairo_line_to(c.cr(), ex + 8 * scale, ey);
            c.strokePath(rgb(40, 30, 40), 2.5 * scale);
        }
    }
    if (mode == "unlock" || mode == "sparkle") sparkle(c, s);
}

}  // namespace

// The keys are matched exactly against the style named in the picture's spec, so case counts and
// "icegrow" is not "iceGrow". Assigning by key replaces a style already registered under the same
// name.
void registerEffectStyles(StyleMap& m) {
    m["burst"] = burst;
    m["sparkle"] = sparkle;
    m["ring"] = ring;
    m["explosion"] = explosion;
    m["bolt"] = bolt;
    m["swirl"] = swirl;
    m["splash"] = splash;
    m["flames"] = flames;
    m["icegrow"] = iceGrow;
    m["shatter"] = shatter;
    m["spin"] = spinSwish;
    m["pulse"] = pulse;
    m["textpop"] = textPop;
    m["shot"] = shot;
    m["smoke"] = smoke;
    m["orb"] = orb;
    m["paper"] = paper;
    m["edge"] = edgeLights;
    m["pullclock"] = pullClock;
    m["crossarm"] = crossArm;
    m["melt"] = melt;
    m["itemanim"] = itemAnim;
    m["flash"] = flash;
    m["bounce"] = bounceIcon;
    m["giftbox"] = giftBox;
    m["spinrays"] = rotatingRays;
    m["loadingwords"] = loadingWords;
    m["charanim"] = character;
}
