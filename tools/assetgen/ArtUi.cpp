// Interface pictures: boards that carry their message, buttons, titles, backdrops, cells, marks.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Art.h"

namespace {

// Paints the interface pictures of the asset generator, from boards and buttons to backdrops and
// loading pages. Each style function sizes its shapes from the canvas, takes options from the
// manifest entry's parameters and lays shapes from back to front, so later calls cover earlier
// ones. registerUiStyles puts the functions into the style map under the names a manifest entry
// uses. Some styles build on others by filling a PictureSpec and going back through drawPicture,
// either on the same canvas or on a small one that is then pasted in. Fill rule, dash and
// transform are cairo state that outlives a shape, so a style that changes one puts it back.
void captions(Canvas& c, const PictureSpec& s);
// Declared ahead because panelStyle, higher up than both definitions, calls slots and captions.
void slots(Canvas& c, const PictureSpec& s);

// Sets the four values that differ from label to label; the rest of TextStyle keeps its defaults,
// which is why glyphStyle changes alpha itself afterwards.
TextStyle labelStyle(double size, Rgb fill, Rgb outline, double outlineWidth) {
    TextStyle t;
    t.size = size;
    t.fill = fill;
    t.outline = outline;
    t.outlineWidth = outlineWidth;
    return t;
}

// A rounded wooden frame with a cream inside: the body of every board.
void boardBody(Canvas& c, double x, double y, double w, double h, Rgb frame, Rgb inside) {
    cairo_t* cr = c.cr();
    // The corner radius grows with the shorter side: a 400 x 300 board gets 300 * 0.1 + 6 = 36.
    // The inner outlines use 0.7 and 0.55 of it so that their corners follow the frame's.
    const double r = std::min(w, h) * 0.1 + 6;
    // The shadow goes down first and ends at y + h, while the frame ends at y + h - 6, so a strip
    // of 6 pixels shows below the frame. Callers that place things by the frame take these 6
    // pixels into account.
    pathRoundRect(cr, x + 2, y + 6, w - 4, h - 6, r);
    c.setColor({0, 0, 0}, 0.25);
    cairo_fill(cr);
    pathRoundRect(cr, x, y, w - 2, h - 6, r);
    c.fillVertical(lighter(frame, 0.25), darker(frame, 0.15), y, y + h);
    c.strokePath(darker(frame, 0.6), 4);
    // The frame's thickness: 4.5 % of the shorter side but at least 8 pixels. A side of 300 gives
    // 13.5, a side of 100 would give 4.5 and is raised to 8. boardStyle repeats this formula to
    // find where the inside begins, so the two must change together.
    const double inset = std::max(8.0, std::min(w, h) * 0.045);
    pathRoundRect(cr, x + inset, y + inset, w - 2 - 2 * inset, h - 6 - 2 * inset, r * 0.7);
    c.fillVertical(lighter(inside, 0.4), inside, y + inset, y + h - inset);
    c.strokePath(darker(frame, 0.35), 2.5);
    pathRoundRect(cr, x + inset + 6, y + inset + 6, w - 14 - 2 * inset, h - 18 - 2 * inset, r * 0.55);
    cairo_set_dash(cr, (const double[]){7, 6}, 2, 0);
    c.strokePath(darker(inside, 0.18), 1.6, 0.8);
    // The dash pattern stays in the cairo context after the stroke; without this reset the later
    // outlines on this canvas would come out dashed.
    cairo_set_dash(cr, nullptr, 0, 0);
}

// A long one-line message reads better on two lines: break at the space nearest the middle.
std::string balanceLines(const std::string& text) {
    // A message that already holds a line break keeps its own layout.
    if (text.find('\n') != std::string::npos) return text;
    size_t glyphs = 0;
    // Counts characters, not bytes: in UTF-8 the bytes of the form 10xxxxxx continue a character
    // and are skipped, so a Hangul syllable of three bytes counts once.
    for (unsigned char ch : text) glyphs += (ch & 0xC0) != 0x80;
    if (glyphs <= 13) return text;
    size_t best = std::string::npos;
    // The middle is measured in bytes. "one two three four" has 18 bytes and spaces at 3, 7 and
    // 13; against the middle 9 they lie 6, 2 and 4 away, so the break falls at 7. On a tie the
    // earlier space stays, because the comparison is strict.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == ' ' && (best == std::string::npos || std::labs(long(i) - long(text.size() / 2)) <
                                                              std::labs(long(best) - long(text.size() / 2))))
            best = i;
    // A long message without a space cannot be broken here and is returned as it is.
    if (best == std::string::npos) return text;
    std::string out = text;
    out[best] = '\n';
    return out;
}

// Works down the board with textTop and textH, the space still free for the message: the title
// ribbon and a centred icon take from its top, then buttons, words band and the limits further
// down cut its lower end. The message is drawn last into what remains, so a new element has to
// adjust both values.
void boardStyle(Canvas& c, const PictureSpec& s) {
    const double w = c.width(), h = c.height();
    const Rgb frame = paramColor(s, "color", namedColor("wood"));
    boardBody(c, 0, 0, w, h, frame, paramColor(s, "inside", namedColor("cream")));
    const std::string icon = s.param("icon");
    // The frame's thickness from boardBody plus 14, which clears the stitched line. A 600 x 800
    // board gets 27 + 14 = 41.
    const double inset = std::max(8.0, std::min(w, h) * 0.045) + 14;
    // The extra 6 is the shadow strip under the frame. On the 600 x 800 board the message starts
    // with 800 - 82 - 6 = 712 pixels of height.
    double textTop = inset, textH = h - 2 * inset - 6;
    std::string title = s.param("title");
    if (!title.empty()) {  // a ribbon across the top: "title=꿀_타임" (underscores are spaces)
        for (char& ch : title)
            if (ch == '_') ch = ' ';
        // "titlewidth": the ribbon's share of the width, narrower where a close button sits at its end.
        const double bh = std::min(90.0, h * 0.12), bw = w * s.number("titlewidth", 0.8);
        pathRoundRect(c.cr(), (w - bw) / 2, inset, bw, bh, bh / 2);
        const Rgb ribbon = paramColor(s, "ribbon", rgb(240, 90, 80));
        c.fillVertical(lighter(ribbon, 0.3), ribbon, inset, inset + bh);
        c.strokePath(darker(ribbon, 0.5), 3);
        c.text(title, (w - bw) / 2 + 12, inset, bw - 24, bh, labelStyle(bh * 0.6, {1, 1, 1}, darker(ribbon, 0.6), 3));
        // The ribbon's height and a gap of 10 leave the free space together. At a height of 800
        // the ribbon is 90 high, since 96 is capped, so textTop goes from 41 to 141 and textH from
        // 712 to 612.
        textTop += bh + 10;
        textH -= bh + 10;
    }
    double textLeft = inset, textW = w - 2 * inset;
    // Wider than 2.6 times its height counts as a strip: there the icon takes width from the
    // message instead of height. A 600 x 200 board is one, a 500 x 200 board is not.
    if (!icon.empty() && w > 2.6 * h) {  // a wide strip: the icon goes on the left
        const double size = h * 0.6;
        // The frame is 6 pixels shorter than the canvas, so its middle lies at h / 2 - 3.
        drawIcon(c, icon, inset + size * 0.55, h / 2 - 3, size);
        textLeft += size * 1.1;
        textW -= size * 1.1;
    } else if (!icon.empty()) {
        // The smaller of the two limits wins: on 600 x 800 that is 180 from the width, not 256
        // from the height. The icon then uses 1.1 times its size, 198 pixels, of the free height.
        const double size = std::min(h * 0.32, w * 0.3);
        if (s.param("rays") == "1") {
            PictureSpec rays;
            rays.style = "rays";
            rays.params["color"] = "#ffe890";
            // The rays style takes its centre and reach from the canvas it is given, so it gets a
            // square canvas of its own, 2.2 times the icon's size, instead of the whole board.
            Canvas part(static_cast<int>(size * 2.2), static_cast<int>(size * 2.2));
            std::string error;
            drawPicture(part, rays, error);
            // Completes the drawing on the small canvas before it is read as a source. The offsets
            // put its centre on the icon's centre, at w / 2 and textTop + size * 0.55.
            cairo_surface_flush(part.surface());
            cairo_set_source_surface(c.cr(), part.surface(), w / 2 - size * 1.1, textTop + size * 0.55 - size * 1.1);
            // Painting covers the whole board, but the source is transparent outside its own
            // surface, so the board around the rays stays untouched.
            cairo_paint(c.cr());
        }
        drawGlow(c, w / 2, textTop + size * 0.55, size * 0.8, rgb(255, 250, 210), 0.8);
        drawIcon(c, icon, w / 2, textTop + size * 0.55, size);
        textTop += size * 1.1;
        textH -= size * 1.1;
    }
    // Where the game puts buttons on the board's lower edge, leave room for them.
    const double buttons = s.number("buttons", 0) > 0 ? h * 0.16 : 0;
    textH -= buttons;
    // "wordsband=N": the game lays a line of its own N pixels high over the board's lower edge.
    textH -= s.number("wordsband", 0);
    if (s.param("textarea") == "top") textH = std::min(textH, h * 0.26);  // the game puts a picture below
    // The game writes the price in a band from 62 % to 84 % of the height (its centre 23 % of the
    // height below the board's centre): the question stays above it.
    if (s.param("priceband") == "1") textH = std::min(textH, h * 0.62 - textTop);
    // Strips keep the message on the lines it came with; taller boards let balanceLines split it.
    // Without a "size" the letters are 16 % of the height up to 46 pixels: 32 on a height of 200,
    // 46 from 287.5 on.
    c.text(w > 2.6 * h ? s.text : balanceLines(s.text), textLeft, textTop, textW, textH,
           labelStyle(s.number("size", std::min(46.0, h * 0.16)), rgb(90, 50, 20), {1, 1, 1}, 0));
}

// Draws the body, the title ribbon over its top edge, then slots and captions on top. The plated
// panel in ArtShop.cpp comes through here as well, by way of drawPicture.
void panelStyle(Canvas& c, const PictureSpec& s) {
    const double w = c.width(), h = c.height();
    const Rgb frame = paramColor(s, "color", namedColor("wood"));
    // 11 % of the height, held between 52 and 84: a panel 400 high gets 52, 600 gets 66 and 800
    // gets 84.
    const double ribbonH = std::min(84.0, std::max(52.0, h * 0.11));
    // With a title the body starts half a ribbon lower, so the ribbon straddles its upper edge.
    // Without one the body uses the full canvas.
    const double top = s.text.empty() ? 0 : ribbonH * 0.5;
    boardBody(c, 0, top, w, h - top, frame, paramColor(s, "inside", namedColor("cream")));
    if (!s.text.empty()) {
        // "ribbonx" / "ribbonw": the title's centre and width, where a button shares the top edge.
        const double bh = ribbonH, bw = s.number("ribbonw", std::min(w * 0.75, 440.0));
        const double bx = s.number("ribbonx", w / 2) - bw / 2;
        pathRoundRect(c.cr(), bx, 2, bw, bh, bh / 2);
        const Rgb ribbon = paramColor(s, "ribbon", rgb(240, 90, 80));
        c.fillVertical(lighter(ribbon, 0.3), ribbon, 2, 2 + bh);
        c.strokePath(darker(ribbon, 0.5), 3);
        c.text(s.text, bx + 12, 2, bw - 24, bh, labelStyle(bh * 0.62, {1, 1, 1}, darker(ribbon, 0.6), 3));
    }
    // Captions follow the slots so that a label placed over a slot stays readable.
    slots(c, s);
    captions(c, s);
}

// A wooden frame round a clear window ("border" pixels wide), shaded inside towards its upper and
// lower edges: the glass over a slot machine's reel.
void reelFrameStyle(Canvas& c, const PictureSpec& s) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height(), b = s.number("border", 12);
    const Rgb col = paramColor(s, "color", namedColor("wood"));
    // The shade runs over the window alone and is clear from 30 % to 70 % of its height. With a
    // border of 12 on a height of 200 the window spans 12 to 188, and the clear part runs from
    // about 65 to 135.
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, b, 0, h - b);
    cairo_pattern_add_color_stop_rgba(shade, 0, 0.2, 0.1, 0.05, 0.55);
    cairo_pattern_add_color_stop_rgba(shade, 0.3, 0.2, 0.1, 0.05, 0);
    cairo_pattern_add_color_stop_rgba(shade, 0.7, 0.2, 0.1, 0.05, 0);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0.2, 0.1, 0.05, 0.55);
    cairo_rectangle(cr, b, b, w - 2 * b, h - 2 * b);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so this releases the one the function
    // got from creating it.
    cairo_pattern_destroy(shade);
    // Under the even-odd rule the area inside both outlines counts as outside, which cuts the
    // window out of the wood. With the default rule the inner rectangle could be filled too and
    // hide the shade.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    pathRoundRect(cr, 1, 1, w - 2, h - 2, b);
    cairo_rectangle(cr, b, b, w - 2 * b, h - 2 * b);
    c.fillVertical(lighter(col, 0.3), darker(col, 0.15), 0, h);
    cairo_new_path(cr);
    // The fill rule is kept by the context, so the default is put back for what is drawn next.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    pathRoundRect(cr, 1, 1, w - 2, h - 2, b);
    c.strokePath(darker(col, 0.6), 2.5);
    cairo_rectangle(cr, b, b, w - 2 * b, h - 2 * b);
    c.strokePath(darker(col, 0.5), 2);
}

// A beam texture: bright along its middle line, caps fading out at both ends.
void beamTextureStyle(Canvas& c, const PictureSpec& s) {
    const double w = c.width(), h = c.height();
    const Rgb col = paramColor(s, "color", rgb(255, 120, 60));
    for (int x = 0; x < c.width(); ++x) {
        // Fades the beam over the first and last quarter of its width. On a width of 100, column 0
        // gives 0.02, column 12 gives 0.5, and from column 25 the value is capped at 1.
        const double u = (x + 0.5) / w, cap = std::min(1.0, std::min(u, 1 - u) * 4);
        // A linear gradient varies in one direction only. The fade along the beam therefore needs
        // a new vertical gradient for each column, one pixel wide and scaled by cap.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgba(p, 0, col.r, col.g, col.b, 0);
        cairo_pattern_add_color_stop_rgba(p, 0.3, col.r, col.g, col.b, 0.7 * cap);
        cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, cap);
        cairo_pattern_add_color_stop_rgba(p, 0.7, col.r, col.g, col.b, 0.7 * cap);
        cairo_pattern_add_color_stop_rgba(p, 1, col.r, col.g, col.b, 0);
        cairo_rectangle(c.cr(), x, 0, 1, h);
        cairo_set_source(c.cr(), p);
        cairo_fill(c.cr());
        cairo_pattern_destroy(p);
    }
}

void glowStyle(Canvas& c, const PictureSpec& s) {
    const double w = c.width(), h = c.height();
    // Two layers: the colour out to half the shorter side, then a white core out to a fifth of it.
    // A 100 x 100 canvas gets 50 and 20.
    drawGlow(c, w / 2, h / 2, std::min(w, h) / 2, paramColor(s, "color", {1, 1, 1}), 1);
    drawGlow(c, w / 2, h / 2, std::min(w, h) / 5, {1, 1, 1}, 1);
}

void dropStyle(Canvas& c, const PictureSpec& s) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb col = paramColor(s, "color", rgb(60, 160, 250));
    // The outline starts at the tip, runs down the right side, round the lower half circle and
    // back up the left. The curves end where the arc begins and ends, at 0.95 and 0.05 of the
    // width.
    cairo_move_to(cr, w / 2, 1);
    cairo_curve_to(cr, w * 0.62, h * 0.3, w * 0.95, h * 0.5, w * 0.95, h * 0.66);
    // Angles grow clockwise on screen because y points down, so 0 to pi passes through the bottom.
    // The lowest point is 0.66 h + 0.45 w: on 30 x 40 that is 39.9, so the canvas has to be about
    // a third taller than wide to hold the drop.
    cairo_arc(cr, w / 2, h * 0.66, w * 0.45, 0, M_PI);
    cairo_curve_to(cr, w * 0.05, h * 0.5, w * 0.38, h * 0.3, w / 2, 1);
    cairo_close_path(cr);
    c.fillVertical(lighter(col, 0.35), darker(col, 0.1), 0, h);
    c.strokePath(darker(col, 0.55), 1.6);
    pathEllipse(cr, w * 0.36, h * 0.6, w * 0.1, h * 0.1);
    c.setColor({1, 1, 1}, 0.7);
    cairo_fill(cr);
}

// Bright edges fading to a clear middle: the warning glow of the last seconds.
void vignetteStyle(Canvas& c, const PictureSpec& s) {
    const double w = c.width(), h = c.height();
    const Rgb col = paramColor(s, "color", rgb(255, 230, 120));
    const double band = std::min(w, h) * s.number("band", 0.18);
    // Each row is a gradient's start on one edge and its end one band further in, as x, y, x, y.
    // On 640 x 960 the default band is 640 * 0.18 = 115.2 pixels.
    const double sides[4][4] = {{0, 0, band, 0}, {w, 0, w - band, 0}, {0, 0, 0, band}, {0, h, 0, h - band}};
    for (const auto& e : sides) {
        cairo_pattern_t* p = cairo_pattern_create_linear(e[0], e[1], e[2], e[3]);
        cairo_pattern_add_color_stop_rgba(p, 0, col.r, col.g, col.b, 0.9);
        cairo_pattern_add_color_stop_rgba(p, 1, col.r, col.g, col.b, 0);
        // Each gradient is laid over the full canvas: past its end it keeps the last stop, which
        // is clear, so the middle is left alone. In the corners two gradients overlap and the glow
        // is stronger.
        cairo_rectangle(c.cr(), 0, 0, w, h);
        cairo_set_source(c.cr(), p);
        cairo_fill(c.cr());
        cairo_pattern_destroy(p);
    }
}

// Ropes at given places of a larger overlay: "ropes=x@top@bottom;x@top@bottom" (pixels).
void ropesStyle(Canvas& c, const PictureSpec& s) {
    const std::string all = s.param("ropes");
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(';', start);
        // The last entry needs no semicolon. Its end becomes the length of the string, start then
        // moves past it and the loop stops.
        if (end == std::string::npos) end = all.size();
        double x, top, bottom;
        // An entry without three numbers, or with a bottom that is not below its top, is skipped
        // and the next one still counts.
        if (std::sscanf(all.substr(start, end - start).c_str(), "%lf@%lf@%lf", &x, &top, &bottom) == 3 && bottom > top) {
            PictureSpec rope;
            rope.style = "string";
            // The string style fills the canvas it gets, so each rope has one of its own, 16
            // pixels wide; pasting it at x - 8 centres it on x.
            Canvas part(16, static_cast<int>(bottom - top));
            std::string error;
            drawPicture(part, rope, error);
            cairo_surface_flush(part.surface());
            cairo_set_source_surface(c.cr(), part.surface(), x - 8, top);
            cairo_paint(c.cr());
            // A knot over the rope's lower end, drawn after the rope so that it covers the cut.
            pathEllipse(c.cr(), x, bottom, 9, 7);
            c.fillVertical(rgb(230, 190, 120), rgb(170, 120, 60), bottom - 7, bottom + 7);
            c.strokePath(rgb(110, 70, 30), 2);
        }
        start = end + 1;
    }
}

// Framed slots drawn on a board: "slots=text@x@y@w@h;..." (centre and size, pixels; "_" is a
// space, "~" a line break), such as the rewards a board promises.
void slots(Canvas& c, const PictureSpec& s) {
    const std::string all = s.param("slots");
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string item = all.substr(start, end - start);
        const size_t at = item.find('@');
        double x, y, w, h;
        // The text ends at the first '@' and four numbers must follow it, otherwise the entry is
        // skipped. "Gold~x3@100@80@60@40" gives the words on two lines in a box from 70 to 130
        // across and 60 to 100 down.
        if (at != std::string::npos && std::sscanf(item.c_str() + at + 1, "%lf@%lf@%lf@%lf", &x, &y, &w, &h) == 4) {
            std::string text = item.substr(0, at);
            for (char& ch : text) ch = ch == '_' ? ' ' : ch == '~' ? '\n' : ch;
            pathRoundRect(c.cr(), x - w / 2, y - h / 2, w, h, std::min(18.0, h * 0.2));
            c.fillVertical(rgb(255, 252, 240), rgb(250, 232, 190), y - h / 2, y + h / 2);
            c.strokePath(rgb(170, 120, 70), 2.5);
            // The words get the box less 6 pixels at each side and 4 above and below: 48 x 32 in a
            // 60 x 40 slot. One "slotsize" serves all slots of the picture.
            c.text(text, x - w / 2 + 6, y - h / 2 + 4, w - 12, h - 8, labelStyle(s.number("slotsize", 24), rgb(90, 50, 20), {1, 1, 1}, 0));
        }
        start = end + 1;
    }
}

// Captions at fixed places: "labels=text@x@y;text@x@y" (centre of each caption, pixels).
void captions(Canvas& c, const PictureSpec& s) {
    std::string all = s.param("labels");
    // Replaced in the whole list before it is split, which leaves the numbers and separators as
    // they were.
    for (char& ch : all)
        if (ch == '_') ch = ' ';
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        const std::string item = all.substr(start, end - start);
        // The first '@' ends the text and the last one starts y. If both are the same, or there is
        // none, a coordinate is missing and the entry is skipped.
        const size_t a = item.find('@'), b = item.rfind('@');
        if (a != std::string::npos && b > a) {
            // atof stops at the first character that cannot belong to a number, so x ends at the
            // second '@'. "Level_1@120@40" puts "Level 1" in a box of 180 x 44 with its corner at
            // 30, 18.
            const double x = std::atof(item.c_str() + a + 1), y = std::atof(item.c_str() + b + 1);
            c.text(item.substr(0, a), x - 90, y - 22, 180, 44, labelStyle(s.number("labelsize", 26), rgb(120, 60, 20), {1, 1, 1}, 2));
        }
        start = end + 1;
    }
}

// Has two ways through: with a "face" it hands the work to two other drawPicture calls and
// returns; without one it draws the button over the whole canvas.
void buttonStyle(Canvas& c, const PictureSpec& s) {
    // "face=x,y,w,h": the button fills that part of a larger picture and hangs on the "ropes"
    // drawn behind it, reaching up to the board above it.
    double fx, fy, fw, fh;
    // The four numbers are read just to check that the face is complete; the text itself is passed
    // on as "box".
    if (std::sscanf(s.param("face").c_str(), "%lf,%lf,%lf,%lf", &fx, &fy, &fw, &fh) == 4) {
        std::string error;
        // The ropes are drawn before the face, which then covers whatever part of them reaches
        // under it.
        PictureSpec ropes = s;
        ropes.style = "ropes";
        drawPicture(c, ropes, error);
        PictureSpec face = s;
        // The copy keeps its button style, so a "face" left in it would match again and the calls
        // would not end.
        face.params.erase("face");
        face.params["box"] = s.param("face");
        drawPicture(c, face, error);
        return;
    }
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb base = paramColor(s, "color", rgb(255, 150, 40));
    const Rgb col = s.pressed ? darker(base, 0.18) : base;
    // A button 100 high has a drop of 6 and a face height bh of 100 - 6 - 2 = 92. Released, the
    // face spans 1 to 93 with its dark side showing down to 99; pressed, y is 6 and the face spans
    // 7 to 99, right where the side was.
    const double drop = s.pressed ? 0 : std::max(3.0, h * 0.06);
    const double y = s.pressed ? h * 0.06 : 0;
    const double bh = h - std::max(3.0, h * 0.06) - 2;
    // A round button ends in half circles. Others get 28 % of the height, with half the face
    // height as the limit, since a larger radius would not fit.
    const double r = s.param("shape") == "round" ? bh / 2 : std::min(bh / 2, h * 0.28);
    if (drop > 0) {
        pathRoundRect(cr, 2, drop + 1, w - 4, bh, r);
        c.setColor(darker(base, 0.55));
        cairo_fill(cr);
    }
    pathRoundRect(cr, 2, y + 1, w - 4, bh, r);
    c.fillVertical(lighter(col, 0.35), darker(col, 0.08), y, y + bh);
    c.strokePath(darker(base, 0.6), std::max(2.0, h * 0.045));
    // The gloss lies on the upper part of the face, drawn in from the sides by 0.4 of the radius
    // to stay within the rounded corners, and is fainter when pressed.
    pathRoundRect(cr, 2 + r * 0.4, y + bh * 0.1, w - 4 - r * 0.8, bh * 0.38, r * 0.6);
    c.setColor({1, 1, 1}, s.pressed ? 0.18 : 0.32);
    cairo_fill(cr);
    double textX = 8, textW = w - 16;
    const std::string icon = s.param("icon");
    if (!icon.empty()) {
        const double is = bh * 0.8;
        if (s.text.empty()) {
            drawIcon(c, icon, w / 2, y + bh / 2 + 1, std::min(is, w * 0.8));
        } else {
            drawIcon(c, icon, 6 + is / 2, y + bh / 2 + 1, is);
            // Beside an icon the words start 8 pixels after its size and end 8 before the right
            // edge. On a 300 x 100 button the icon is 73.6 wide, so the text begins at 81.6 and is
            // 210.4 wide.
            textX = 8 + is;
            textW = w - textX - 8;
        }
    }
    if (!s.text.empty())
        c.text(s.text, textX, y + 1, textW, bh,
               labelStyle(s.number("size", bh * 0.5), {1, 1, 1}, darker(base, 0.62), std::max(1.5, bh * 0.05)));
}

void titleStyle(Canvas& c, const PictureSpec& s) {
    const double w = c.width(), h = c.height();
    const Rgb col = paramColor(s, "color", rgb(255, 120, 60));
    if (s.param("ribbon", "1") == "1") {
        cairo_t* cr = c.cr();
        // Draws the ribbon's two tails, left for -1 and right for 1. Multiplying by side mirrors
        // the notch: its point lies 0.2 h inwards from the canvas edge on both.
        for (int side = -1; side <= 1; side += 2) {
            const double ex = side < 0 ? 0 : w, ix = side < 0 ? h * 0.5 : w - h * 0.5;
            cairo_move_to(cr, ex, h * 0.25);
            cairo_line_to(cr, ix, h * 0.25);
            cairo_line_to(cr, ix, h * 0.95);
            cairo_line_to(cr, ex, h * 0.95);
            cairo_line_to(cr, ex + side * -h * 0.2, h * 0.6);
            cairo_close_path(cr);
            c.fillVertical(darker(col, 0.1), darker(col, 0.3), 0, h);
            c.strokePath(darker(col, 0.6), 2.5);
        }
        // The middle part begins at 0.35 h while the tails reach in to 0.5 h, so it covers their
        // inner ends. With a height of 100 the tails span 25 to 95 and the middle 2 to 82, which
        // makes them hang lower.
        pathRoundRect(cr, h * 0.35, 2, w - h * 0.7, h * 0.8, h * 0.2);
        c.fillVertical(lighter(col, 0.3), col, 2, h * 0.82);
        c.strokePath(darker(col, 0.6), 3);
        c.text(s.text, h * 0.45, 2, w - h * 0.9, h * 0.8, labelStyle(h * 0.45, {1, 1, 1}, darker(col, 0.65), 2.5));
    } else {
        c.text(s.text, 0, 0, w, h, labelStyle(s.number("size", h * 0.62), lighter(col, 0.1), darker(col, 0.65), h * 0.06));
    }
}

void wordsStyle(Canvas& c, const PictureSpec& s) {
    const Rgb col = paramColor(s, "color", rgb(90, 50, 20));
    const Rgb outline = paramColor(s, "outline", {1, 1, 1});
    double x = 0;
    // "bubble=left": the words in a speech bubble whose tail points left, at what they speak of.
    if (s.param("bubble") == "left") {
        cairo_t* cr = c.cr();
        const double w = c.width(), h = c.height(), tail = h * 0.3;
        // Body and tail form one path, so the outline is stroked round both at once.
        pathRoundRect(cr, tail + 2, 2, w - tail - 4, h - 4, (h - 4) / 2);
        cairo_move_to(cr, tail + 10, h * 0.3);
        cairo_line_to(cr, 1, h * 0.62);
        cairo_line_to(cr, tail + 12, h * 0.66);
        cairo_close_path(cr);
        c.setColor({1, 1, 1}, 0.96);
        cairo_fill_preserve(cr);
        c.strokePath(outline, 2.5);
        // The stroke also ran across the place where tail and body meet. Filling the body again in
        // opaque white wipes those lines out and leaves the tail joined to it.
        pathRoundRect(cr, tail + 2, 2, w - tail - 4, h - 4, (h - 4) / 2);
        c.setColor({1, 1, 1});
        cairo_fill(cr);
        // Moves the words out of the tail's strip, 30 % of the height wide, so that they stand
        // within the body.
        x = tail;
    }
    c.text(s.text, x, 0, c.width() - x, c.height(),
           labelStyle(s.number("size", c.height() * 0.6), col, outline, s.number("stroke", c.height() * 0.05)));
}

// Big glowing words such as the count-down numbers and "time up".
void glyphStyle(Canvas& c, const PictureSpec& s) {
    const double w = c.width(), h = c.height();
    const Rgb col = paramColor(s, "color", rgb(255, 210, 40));
    // The glow lies behind the words, which are then written twice: once in colour with an
    // outline, once as a faint white shine.
    drawGlow(c, w / 2, h / 2, std::min(w, h) * 0.55, lighter(col, 0.5), 0.5);
    TextStyle t = labelStyle(s.number("size", h * 0.7), col, darker(col, 0.7), h * 0.06);
    c.text(s.text, 0, 0, w, h, t);
    t.outlineWidth = 0;
    t.fill = {1, 1, 1};
    t.alpha = 0.35;
    // The shine's box has its middle at 0.44 h instead of 0.5 h, so the white sits slightly above
    // the coloured words and their lower edges keep the full colour.
    c.text(s.text, 0, -h * 0.03, w, h * 0.94, t);
}

void skyHills(Canvas& c, Rgb top, Rgb bottom, Rgb hill) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    cairo_rectangle(cr, 0, 0, w, h);
    c.fillVertical(top, bottom, 0, h);
    // Drops the sky's rectangle; left in the path it would be filled again with the hills.
    cairo_new_path(cr);
    // The far ridge comes first, higher and lighter, and the near one covers its foot. The layer
    // shifts the first sine by 2, so the two ridges do not run parallel.
    for (int layer = 0; layer < 2; ++layer) {
        const double base = h * (0.78 + layer * 0.08);
        cairo_move_to(cr, 0, h);
        for (int i = 0; i <= 32; ++i) {
            const double x = w * i / 32.0;
            // Subtracting lifts the line, since y points down. The two waves together reach at
            // most 0.07 h from the base, so the fill's gradient, which starts 0.08 h above it,
            // begins over the highest crest.
            cairo_line_to(cr, x, base - std::sin(i * 0.45 + layer * 2) * h * 0.04 - std::sin(i * 0.17) * h * 0.03);
        }
        cairo_line_to(cr, w, h);
        cairo_close_path(cr);
        const Rgb col = layer ? hill : lighter(hill, 0.3);
        c.fillVertical(lighter(col, 0.2), darker(col, 0.1), base - h * 0.08, h);
        cairo_new_path(cr);
    }
}

// Picks the backdrop by "kind", with the sky as the default; a kind that matches no branch leaves
// the canvas as it was.
void bgStyle(Canvas& c, const PictureSpec& s) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const std::string kind = s.param("kind", "sky");
    if (kind == "sky") {
        skyHills(c, rgb(120, 200, 250), rgb(210, 240, 255), rgb(120, 200, 90));
    } else if (kind == "gradient") {
        cairo_rectangle(cr, 0, 0, w, h);
        c.fillVertical(paramColor(s, "top", rgb(255, 240, 200)), paramColor(s, "bottom", rgb(255, 200, 140)), 0, h,
                       s.number("alpha", 1));
        cairo_new_path(cr);
    } else if (kind == "room") {
        cairo_rectangle(cr, 0, 0, w, h * 0.7);
        c.fillVertical(rgb(255, 230, 200), rgb(250, 210, 170), 0, h * 0.7);
        cairo_new_path(cr);
        // Twelve stripes, each half as wide as its step, are collected in one path and filled
        // together as faint wallpaper on the upper 70 %.
        for (int i = 0; i < 12; ++i) {
            cairo_rectangle(cr, i * w / 12, 0, w / 24, h * 0.7);
        }
        c.setColor({1, 1, 1}, 0.18);
        cairo_fill(cr);
        cairo_rectangle(cr, 0, h * 0.7, w, h * 0.3);
        c.fillVertical(rgb(200, 140, 80), rgb(150, 90, 50), h * 0.7, h);
        cairo_new_path(cr);
    } else if (kind == "night") {
        cairo_rectangle(cr, 0, 0, w, h);
        c.fillVertical(rgb(30, 20, 70), rgb(110, 50, 140), 0, h);
        cairo_new_path(cr);
        // Seeded with the picture's name, so each night picture has a star pattern of its own.
        Random rnd(s.name);
        for (int i = 0; i < 60; ++i) {
            pathStar(cr, rnd.range(0, w), rnd.range(0, h * 0.8), rnd.range(2, 6), 1.2, 4);
            c.setColor({1, 1, 1}, rnd.range(0.4, 0.9));
            cairo_fill(cr);
        }
    } else if (kind == "board") {
        // the play area: a soft frame around the 5 x 6 grid
        const double gx = s.number("gridx", 40), gy = s.number("gridy", 40);
        pathRoundRect(cr, 6, 10, w - 12, h - 16, 40);
        c.fillVertical(rgb(255, 236, 196), rgb(246, 196, 130), 0, h);
        c.strokePath(rgb(150, 90, 40), 6);
        // The grid is 5 * 112 = 560 wide and 6 * 104 = 624 high, the step being the box of a full
        // piece. "gridy" counts from the lower edge, so on a height of 960 with 40 the grid's top
        // is at 960 - 40 - 624 = 296. The dark ground reaches 12 pixels further on each side.
        pathRoundRect(cr, gx - 12, h - gy - 624 - 12, 560 + 24, 624 + 24, 22);
        c.setColor(rgb(120, 70, 40), 0.35);
        cairo_fill(cr);
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 5; ++col) {
                // Row 0 is the top one. Moving in by 3 pixels on each side leaves 106 x 98 of the
                // 112 x 104 step, so 6 pixels of the dark ground show between neighbours.
                pathRoundRect(cr, gx + col * 112 + 3, h - gy - 624 + row * 104 + 3, 106, 98, 16);
                c.setColor((row + col) % 2 ? rgb(255, 250, 236) : rgb(255, 240, 214), 0.9);
                cairo_fill(cr);
            }
        // the plate behind the score and the socket of the bomb gauge ring
        double px, py, pw, ph, sx, sy, sr;
        // The plate, like the socket after it, is drawn only when its numbers are complete; a
        // board without the parameter leaves it out.
        if (std::sscanf(s.param("plate").c_str(), "%lf,%lf,%lf,%lf", &px, &py, &pw, &ph) == 4) {
            pathRoundRect(cr, px, py, pw, ph, ph / 2);
            c.fillVertical(rgb(255, 252, 240), rgb(250, 226, 180), py, py + ph);
            c.strokePath(rgb(170, 110, 50), 3);
            drawIcon(c, "star", px + ph * 0.55, py + ph / 2, ph * 0.7);
        }
        if (std::sscanf(s.param("socket").c_str(), "%lf,%lf,%lf", &sx, &sy, &sr) == 3) {
            pathEllipse(cr, sx, sy, sr, sr);
            c.fillRadial(rgb(120, 70, 40), rgb(90, 50, 30), sx, sy, sr);
            c.strokePath(rgb(250, 220, 160), 3);
        }
    }
}

// A plain veil; "hole=x,y,r" leaves a clear spotlight (the tutorial shows a cell through it).
void lockStyle(Canvas& c, const PictureSpec& s) {
    cairo_t* cr = c.cr();
    cairo_rectangle(cr, 0, 0, c.width(), c.height());
    double hx, hy, hr;
    const bool hole = std::sscanf(s.param("hole").c_str(), "%lf,%lf,%lf", &hx, &hy, &hr) == 3;
    if (hole) {
        // Starts a separate outline; without it cairo would draw a line from the rectangle's
        // corner to the start of the circle.
        cairo_new_sub_path(cr);
        // The circle runs against the rectangle's direction. Under the winding rule the two cancel
        // out inside it, and the spotlight stays unpainted.
        cairo_arc_negative(cr, hx, hy, hr, 2 * M_PI, 0);
    }
    c.setColor(paramColor(s, "color", {0.5, 0.5, 0.5}), s.number("alpha", 1));
    cairo_fill(cr);
    if (hole) {
        cairo_arc(cr, hx, hy, hr, 0, 2 * M_PI);
        c.strokePath(rgb(255, 230, 90), 5, 0.9);
    }
}

void roundBarStyle(Canvas& c, const PictureSpec& s) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const Rgb col = paramColor(s, "color", rgb(120, 220, 60));
    // Flat at the left and a half circle of radius h / 2 at the right. The straight part ends at w
    // - h / 2, so the bar has to be at least half as wide as it is high.
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, w - h / 2, 0);
    cairo_arc(cr, w - h / 2, h / 2, h / 2, -M_PI / 2, M_PI / 2);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    c.fillVertical(lighter(col, 0.4), darker(col, 0.15), 0, h);
    cairo_new_path(cr);
}

void gaugeFrameStyle(Canvas& c, const PictureSpec& s) {
    const double w = c.width(), h = c.height();
    pathRoundRect(c.cr(), 1, 1, w - 2, h - 2, h / 2 - 1);
    c.setColor(paramColor(s, "color", rgb(60, 30, 20)), 0.55);
    // Keeps the outline after the dark fill, because the white line is drawn along the same path.
    cairo_fill_preserve(c.cr());
    c.strokePath({1, 1, 1}, 1.5, 0.9);
}

// A hanging rope, vertical (or horizontal with dir=h).
void stringStyle(Canvas& c, const PictureSpec& s) {
    cairo_t* cr = c.cr();
    const bool horizontal = s.param("dir") == "h";
    // The rope is worked out as if it hung: len is the side it runs along and thick the side
    // across it, whichever way it lies.
    const double len = horizontal ? c.width() : c.height(), thick = (horizontal ? c.height() : c.width());
    const double r = std::min(thick * 0.35, 9.0);
    // Saved so that the turn for a horizontal rope ends with this function.
    cairo_save(cr);
    if (horizontal) {
        // Together these map a point x, y of the hanging rope to y, height - x on the canvas. On
        // 200 x 16 the point 8, 50 lands at 50, 8, so the rope runs from left to right along the
        // middle.
        cairo_translate(cr, 0, c.height());
        cairo_rotate(cr, -M_PI / 2);
    }
    const double cx = thick / 2;
    cairo_rectangle(cr, cx - r, 0, 2 * r, len);
    c.fillVertical(rgb(222, 176, 110), rgb(190, 140, 80), 0, len);
    c.strokePath(rgb(120, 80, 40), 2);
    // The slanted strands: for a thickness of 16, r is 5.6, so a line starts every 8.96 pixels and
    // falls 6.72 on its way across. They gather in one path that is stroked once after the loop.
    for (double y = 0; y < len; y += r * 1.6) {
        cairo_move_to(cr, cx - r, y);
        cairo_line_to(cr, cx + r, y + r * 1.2);
    }
    c.strokePath(rgb(140, 96, 50), 1.6);
    cairo_restore(cr);
}

void cellStyle(Canvas& c, const PictureSpec& s) {
    const double w = c.width(), h = c.height();
    const Rgb col = paramColor(s, "color", rgb(255, 248, 230));
    pathRoundRect(c.cr(), 2, 2, w - 4, h - 4, std::min(18.0, h * 0.25));
    c.fillVertical(lighter(col, 0.4), col, 0, h);
    c.strokePath(darker(col, 0.4), 2.5);
    if (!s.text.empty())
        c.text(s.text, 10, 4, w - 20, h - 8, labelStyle(h * 0.3, rgb(90, 50, 20), {1, 1, 1}, 0));
}

void iconStyle(Canvas& c, const PictureSpec& s) {
    const double w = c.width(), h = c.height();
    // Glow, disc, icon and words are drawn in this order; the words take the lowest 38 % and may
    // overlap the icon, which is why they carry an outline.
    const double size = std::min(w, h) * s.number("scale", 0.9);
    if (s.param("glow") == "1") drawGlow(c, w / 2, h / 2, std::min(w, h) * 0.5, rgb(255, 250, 200), 0.8);
    if (s.param("badge") == "1") {
        pathEllipse(c.cr(), w / 2, h / 2, std::min(w, h) * 0.46, std::min(w, h) * 0.46);
        c.fillVertical(rgb(255, 255, 255), rgb(220, 225, 240), 0, h);
        c.strokePath(rgb(120, 100, 150), 2.5);
    }
    drawIcon(c, s.param("icon", "star"), w / 2, h / 2, size);
    if (!s.text.empty())
        c.text(s.text, 0, h * 0.62, w, h * 0.38, labelStyle(h * 0.26, {1, 1, 1}, rgb(90, 50, 20), 2));
}

void raysStyle(Canvas& c, const PictureSpec& s) {
    cairo_t* cr = c.cr();
    // Half the diagonal, so the wedges reach the corners; what can be seen ends sooner, where the
    // gradient fades out at half the shorter side.
    const double w = c.width(), h = c.height(), cx = w / 2, cy = h / 2, r = std::hypot(w, h) / 2;
    const Rgb col = paramColor(s, "color", rgb(255, 240, 160));
    const int n = static_cast<int>(s.number("count", 16));
    for (int i = 0; i < n; ++i) {
        const double a = i * 2 * M_PI / n;
        cairo_move_to(cr, cx, cy);
        // Each wedge covers half of its step, leaving a gap of equal width. With 16 rays the step
        // is 22.5 degrees and the wedge 11.25.
        cairo_arc(cr, cx, cy, r, a, a + M_PI / n);
        cairo_close_path(cr);
    }
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, std::min(w, h) / 2);
    cairo_pattern_add_color_stop_rgba(p, 0, col.r, col.g, col.b, s.number("alpha", 0.9));
    cairo_pattern_add_color_stop_rgba(p, 1, col.r, col.g, col.b, 0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void cloudsStyle(Canvas& c, const PictureSpec& s) {
    cairo_t* cr = c.cr();
    Random rnd(s.name);
    const double w = c.width(), h = c.height();
    for (int i = 0; i < 7; ++i) {
        // One cloud per seventh of the width, moved by up to 10 pixels, so the clouds stay spread
        // out however the numbers fall.
        const double x = w * (i + 0.5) / 7 + rnd.range(-10, 10), y = rnd.range(h * 0.08, h * 0.5);
        const double size = rnd.range(w * 0.05, w * 0.09);
        // Four puffs side by side, the second and fourth raised by 0.4 of the size. They are
        // filled as one path, so the half-clear white does not grow denser where they overlap.
        for (int k = 0; k < 4; ++k) pathEllipse(cr, x + (k - 1.5) * size * 0.7, y - (k % 2) * size * 0.4, size, size * 0.75);
        c.setColor({1, 1, 1}, 0.85);
        cairo_fill(cr);
    }
}

void pictureStyle(Canvas& c, const PictureSpec&) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    pathRoundRect(cr, 0, 0, w, h, w * 0.12);
    c.fillVertical(rgb(200, 220, 240), rgb(150, 180, 210), 0, h);
    cairo_new_path(cr);
    // A head and shoulders in pale white; the lower ellipse is centred at 95 % of the height, and
    // the canvas edge cuts off its lower part.
    pathEllipse(cr, w / 2, h * 0.4, w * 0.2, w * 0.2);
    pathEllipse(cr, w / 2, h * 0.95, w * 0.36, h * 0.32);
    c.setColor({1, 1, 1}, 0.85);
    cairo_fill(cr);
}

void outlineStyle(Canvas& c, const PictureSpec& s) {
    const double w = c.width(), h = c.height(), t = std::max(4.0, std::min(w, h) * 0.08);
    const Rgb col = paramColor(s, "color", rgb(255, 200, 80));
    // A stroke spreads to both sides of its path, so moving in by t / 2 keeps a line of width t on
    // the canvas.
    pathRoundRect(c.cr(), t / 2, t / 2, w - t, h - t, s.param("shape") == "round" ? w / 2 : w * 0.14);
    c.strokePath(darker(col, 0.5), t + 2);
    pathRoundRect(c.cr(), t / 2, t / 2, w - t, h - t, s.param("shape") == "round" ? w / 2 : w * 0.14);
    c.strokePath(col, t - 1);
}

// A medal; a canvas taller than wide hangs the disc (at its bottom) from a ribbon above it.
void medalStyle(Canvas& c, const PictureSpec& s) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height(), r = std::min(w, h) * 0.42;
    // The disc sits in the lowest square of the canvas. On 60 x 100 its centre is at 100 - 30 = 70
    // with a radius of 25.2; on a square canvas this is the middle.
    const double cy = h - std::min(w, h) / 2;
    const Rgb col = paramColor(s, "color", namedColor("gold"));
    if (h > w) {
        // Two strips that cross on their way down, the blue one over the red. They end at the
        // disc's centre line within 0.16 w of the middle, so the disc drawn afterwards hides their
        // ends.
        for (int side = -1; side <= 1; side += 2) {
            cairo_move_to(cr, w / 2 + side * w * 0.36, 0);
            cairo_line_to(cr, w / 2 + side * w * 0.08, 0);
            cairo_line_to(cr, w / 2 - side * w * 0.16, cy);
            cairo_line_to(cr, w / 2 + side * w * 0.12, cy);
            cairo_close_path(cr);
            c.fillVertical(side < 0 ? rgb(230, 70, 80) : rgb(60, 120, 220), side < 0 ? rgb(170, 40, 50) : rgb(40, 80, 170), 0, cy);
            c.strokePath(rgb(70, 40, 40), 1.5);
        }
    }
    pathEllipse(cr, w / 2, cy, r, r);
    c.fillVertical(lighter(col, 0.45), darker(col, 0.1), cy - r, cy + r);
    c.strokePath(darker(col, 0.55), 2.5);
    pathEllipse(cr, w / 2, cy, r * 0.72, r * 0.72);
    c.strokePath(lighter(col, 0.6), 1.5);
    c.text(s.text, 0, cy - std::min(w, h) / 2, w, std::min(w, h), labelStyle(r * 1.1, {1, 1, 1}, darker(col, 0.6), 2));
}

// A tick box (checked=1 or 02 ticks it; state=02 is the pressed look), with its words beside it.
void checkboxStyle(Canvas& c, const PictureSpec& s) {
    const double w = c.width(), h = c.height(), b = std::min(w, h) * 0.8;
    const bool pressed = s.param("state") == "02";
    const bool checked = s.param("checked") == "1" || s.param("checked") == "02";
    // Without words the box stands in the middle; with words it moves to the left with the same
    // margin as above it. Pressing shifts it down by 2 pixels. On 200 x 50 the box is 40 wide at
    // 5, and the words start at 53.
    const double bx = s.text.empty() ? (w - b) / 2 : (h - b) / 2, by = (h - b) / 2 + (pressed ? 2 : 0);
    pathRoundRect(c.cr(), bx, by, b, b, b * 0.2);
    c.fillVertical(pressed ? rgb(230, 230, 230) : rgb(255, 255, 255), rgb(210, 210, 220), 0, h);
    c.strokePath(rgb(120, 90, 60), 3);
    if (checked) drawIcon(c, "check", bx + b / 2, by + b / 2, b * 0.9);
    if (!s.text.empty()) {  // white words for a dark backdrop; "ink=#rrggbb" for a light one
        // A given ink also drops the outline, whose width becomes 0; the default white words keep
        // a brown one.
        const bool ink = !s.param("ink").empty();
        c.text(s.text, bx + b + 8, 0, w - bx - b - 10, h,
               labelStyle(s.number("size", h * 0.45), paramColor(s, "ink", {1, 1, 1}), ink ? Rgb{1, 1, 1} : rgb(90, 50, 20),
                          ink ? 0 : 2.5));
    }
}

// A strip that closes a board at its lower or upper edge.
void capStyle(Canvas& c, const PictureSpec& s) {
    const double w = c.width(), h = c.height();
    const Rgb col = paramColor(s, "color", namedColor("wood"));
    pathRoundRect(c.cr(), 0, 0, w, h, h * 0.4);
    c.fillVertical(lighter(col, 0.3), darker(col, 0.1), 0, h);
    c.strokePath(darker(col, 0.6), 3);
    if (!s.text.empty()) c.text(s.text, 8, 0, w - 16, h, labelStyle(h * 0.45, {1, 1, 1}, darker(col, 0.6), 2));
}

// Shop and selection tiles: an icon on a card, greyed out with a lock when locked (a tile whose
// icon is the lock itself gets no second one in the corner).
void tileStyle(Canvas& c, const PictureSpec& s) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const bool locked = s.param("locked") == "1";
    const std::string icon = s.param("icon", "star");
    // A locked tile ignores its own colour and turns grey.
    const Rgb col = locked ? rgb(170, 170, 175) : paramColor(s, "color", rgb(255, 226, 150));
    pathRoundRect(cr, 3, 3, w - 6, h - 6, std::min(w, h) * 0.16);
    c.fillVertical(lighter(col, 0.5), col, 0, h);
    c.strokePath(darker(col, 0.5), 3);
    // With words the icon shrinks from 70 % to 55 % of the shorter side and moves up to 0.4 h,
    // which frees the band from 0.7 h down.
    const double size = std::min(w, h) * (s.text.empty() ? 0.7 : 0.55);
    drawIcon(c, icon, w / 2, s.text.empty() ? h / 2 : h * 0.4, size);
    if (!s.text.empty())
        c.text(s.text, 6, h * 0.7, w - 12, h * 0.26, labelStyle(h * 0.16, rgb(90, 50, 20), {1, 1, 1}, 1.5));
    if (locked) {
        // The veil comes after icon and words so that it dims them, and before the lock, which
        // stays bright.
        pathRoundRect(cr, 3, 3, w - 6, h - 6, std::min(w, h) * 0.16);
        c.setColor(rgb(60, 60, 70), 0.45);
        cairo_fill(cr);
        if (icon != "lock") drawIcon(c, "lock", w * 0.72, h * 0.7, std::min(w, h) * 0.4);
    }
}

// A money-shop pack: what it gives on the left, what it costs in a pill on the right.
void packStyle(Canvas& c, const PictureSpec& s) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    const bool locked = s.param("locked") == "1";
    const Rgb col = locked ? rgb(180, 180, 185) : paramColor(s, "color", rgb(255, 226, 150));
    pathRoundRect(cr, 3, 3, w - 6, h - 6, h * 0.25);
    c.fillVertical(lighter(col, 0.5), col, 0, h);
    c.strokePath(darker(col, 0.5), 3);
    drawIcon(c, s.param("icon", "honey"), h * 0.55, h / 2, h * 0.72);
    // The words run from 1.05 h to 0.58 w: on 500 x 100 from 105 to 290, ending before the pill at
    // 308. The canvas has to be wider than about 1.8 times its height for them to have any room.
    c.text(s.text, h * 1.05, 0, w * 0.58 - h * 1.05, h, labelStyle(h * 0.36, rgb(90, 50, 20), {1, 1, 1}, 2.5));
    const double pw = w * 0.36, px = w - pw - 12, ph = h * 0.58;
    pathRoundRect(cr, px, (h - ph) / 2, pw, ph, ph / 2);
    const Rgb pill = locked ? rgb(140, 140, 145) : paramColor(s, "pill", rgb(90, 190, 80));
    c.fillVertical(lighter(pill, 0.3), pill, (h - ph) / 2, (h + ph) / 2);
    c.strokePath(darker(pill, 0.55), 2.5);
    const std::string priceIcon = s.param("priceicon");
    double tx = px + 8;
    if (!priceIcon.empty()) {
        drawIcon(c, priceIcon, px + ph * 0.55, h / 2, ph * 0.8);
        // With a price icon the price starts after it. On 500 x 100 the pill is 58 high, so the
        // text begins at 308 + 60.9 = 368.9 and ends 8 pixels before the pill does.
        tx = px + ph * 1.05;
    }
    std::string price = s.param("price");
    for (char& ch : price)
        if (ch == '_') ch = ' ';
    c.text(price, tx, (h - ph) / 2, px + pw - tx - 8, ph, labelStyle(ph * 0.5, {1, 1, 1}, darker(pill, 0.6), 2));
    // Here the veil lies over the whole pack, pill and price included, and no lock is added.
    if (locked) {
        pathRoundRect(cr, 3, 3, w - 6, h - 6, h * 0.25);
        c.setColor(rgb(60, 60, 70), 0.35);
        cairo_fill(cr);
    }
}

// A full picture with a title and characters: splash, login and loading pages.
void sceneStyle(Canvas& c, const PictureSpec& s) {
    const double w = c.width(), h = c.height();
    const std::string kind = s.param("kind");
    if (kind == "splash") {
        cairo_rectangle(c.cr(), 0, 0, w, h);
        c.fillVertical(rgb(255, 236, 60), rgb(255, 214, 0), 0, h);
        cairo_new_path(c.cr());
        pathRoundRect(c.cr(), w * 0.25, h * 0.36, w * 0.5, h * 0.2, h * 0.1);
        c.setColor(rgb(60, 40, 30));
        cairo_fill(c.cr());
        c.text(s.text, w * 0.25, h * 0.36, w * 0.5, h * 0.2, labelStyle(h * 0.05, rgb(255, 236, 60), {0, 0, 0}, 0));
    } else if (kind == "logo") {
        cairo_rectangle(c.cr(), 0, 0, w, h);
        c.setColor({1, 1, 1});
        cairo_fill(c.cr());
        drawIcon(c, "star", w / 2, h * 0.4, w * 0.3);
        c.text(s.text, 0, h * 0.5, w, h * 0.12, labelStyle(h * 0.07, rgb(80, 60, 140), {1, 1, 1}, 0));
    } else {
        // Any other kind, or none, gives the hills with the four kings.
        skyHills(c, rgb(110, 190, 250), rgb(220, 245, 255), rgb(110, 200, 90));
        const char* kings[] = {"pandy", "bori", "momo", "kiki"};
        const char* colors[] = {"yellow", "red", "blue", "green"};
        for (int i = 0; i < 4; ++i)
            drawKingFull(c, kings[i], namedColor(colors[i]), w * (0.06 + i * 0.23), h * 0.64, w / 112.0 * 0.2);
        if (!s.text.empty()) {
            TextStyle t = labelStyle(h * 0.1, rgb(255, 200, 40), rgb(120, 50, 10), h * 0.01);
            c.text(s.text, 0, h * 0.12, w, h * 0.3, t);
        }
    }
}

}  // namespace

// Some names are used from code as well as from the manifest: boardStyle asks for "rays",
// ropesStyle for "string", buttonStyle for "ropes", and the plated panel for "panel". Renaming one
// of these means changing its caller too. A name registered twice would keep the later function.
void registerUiStyles(StyleMap& m) {
    m["board"] = boardStyle;
    m["panel"] = panelStyle;
    m["button"] = buttonStyle;
    m["title"] = titleStyle;
    m["words"] = wordsStyle;
    m["glyph"] = glyphStyle;
    m["bg"] = bgStyle;
    m["lock"] = lockStyle;
    m["roundbar"] = roundBarStyle;
    m["gaugeframe"] = gaugeFrameStyle;
    m["string"] = stringStyle;
    m["cell"] = cellStyle;
    m["icon"] = iconStyle;
    m["rays"] = raysStyle;
    m["clouds"] = cloudsStyle;
    m["picture"] = pictureStyle;
    m["outline"] = outlineStyle;
    m["medal"] = medalStyle;
    m["checkbox"] = checkboxStyle;
    m["cap"] = capStyle;
    m["reelframe"] = reelFrameStyle;
    m["tile"] = tileStyle;
    m["scene"] = sceneStyle;
    m["pack"] = packStyle;
    // Leaves the canvas untouched, for an entry that should have no drawing.
    m["empty"] = [](Canvas&, const PictureSpec&) {};
    // The waiting mark: a ring of dots fading round, so its turning shows.
    m["spinner"] = [](Canvas& c, const PictureSpec& s) {
        const double cx = c.width() / 2.0, cy = c.height() / 2.0, r = std::min(cx, cy) * 0.75;
        const Rgb col = paramColor(s, "color", rgb(255, 210, 60));
        for (int i = 0; i < 10; ++i) {
            // The dots stand 36 degrees apart and grow from 0.1 to 0.24 of the ring's radius while
            // their opacity rises from 0.25 to 1. On 100 x 100 the ring's radius is 37.5, and the
            // largest dot, 9, still fits within the edge.
            const double a = i * 2 * M_PI / 10, size = r * (0.1 + 0.14 * i / 9.0);
            pathEllipse(c.cr(), cx + std::cos(a) * r, cy + std::sin(a) * r, size, size);
            c.setColor(col, 0.25 + 0.75 * i / 9.0);
            cairo_fill_preserve(c.cr());
            c.strokePath(darker(col, 0.5), 1.5, 0.25 + 0.75 * i / 9.0);
        }
    };
    m["beamtex"] = beamTextureStyle;
    m["glow"] = glowStyle;
    m["drop"] = dropStyle;
    m["vignette"] = vignetteStyle;
    m["ropes"] = ropesStyle;
}
