/*
 * Draws pictures on a cairo image surface and hands them out as raw pixels or PNG data. The path
 * functions append an outline to the current path of a cairo context; the gradient fills paint
 * that path and keep it, and strokePath draws its edge and clears it, so a shape is built, filled,
 * then stroked. Text takes its own route: pango lays it out with a font map owned by the calling
 * thread, and its glyph outlines become a cairo path. Path, source colour and line width all live
 * in the context, so what one call leaves there affects the next.
 */
#include "Canvas.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

// Only the Nanum fonts, loaded as application fonts: the pictures never depend on what else is
// installed, and fontconfig writes no cache anywhere. One font map per drawing thread, as pango
// objects are not shared between threads. Each thread's map is released when the thread ends.
struct FontMapRelease {
    void operator()(PangoFontMap* map) const { g_object_unref(map); }
};

PangoFontMap* fontMap() {
    // The lambda runs on a thread's first call only; later calls get the same map. The caller
    // borrows the pointer and must not unref it.
    static thread_local std::unique_ptr<PangoFontMap, FontMapRelease> map([] {
        FcConfig* config = FcConfigCreate();
        const char* files[] = {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
                               "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"};
        for (const char* file : files) FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file));
        // The FreeType backend is asked for by name because the cast to a fontconfig font map on
        // the next line is valid only for that kind of map.
        PangoFontMap* m = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(m), config);
        // The map holds its own reference to the configuration, so only ours is dropped here.
        FcConfigDestroy(config);
        return m;
    }());
    return map.get();
}

}  // namespace

// Maps 0..255 to cairo's 0..1 range; the divisor is a double because integer division would turn
// 128 into 0 instead of about 0.502.
Rgb rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// t = 0 gives a and t = 1 gives b. Nothing is clamped, so a t outside 0..1 runs past the two
// colours.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb lighter(Rgb c, double t) { return mix(c, {1, 1, 1}, t); }
Rgb darker(Rgb c, double t) { return mix(c, {0, 0, 0}, t); }

Canvas::Canvas(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)),
      width_(width),
      height_(height) {
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
    // Round joins also shape the text outline, where mitred corners would stick out as spikes on
    // sharp glyphs.
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

// The context has its own reference to the surface, so the pixels go once both are released.
// Pointers obtained from cr() or surface() do not outlive the canvas unless the holder took a
// reference.
Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void Canvas::setColor(Rgb c, double alpha) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, alpha); }

// Above y0 and below y1 the end colours simply continue, cairo's default for gradients, so the
// span may be shorter than the shape.
void Canvas::fillVertical(Rgb top, Rgb bottom, double y0, double y1, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, alpha);
    cairo_set_source(cr_, p);
    cairo_fill_preserve(cr_);
    // The context keeps its own reference to the pattern, which stays the current source after
    // this call.
    cairo_pattern_destroy(p);
}

void Canvas::fillRadial(Rgb inner, Rgb outer, double cx, double cy, double radius, double alpha,
                        double outerAlpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
    cairo_pattern_add_color_stop_rgba(p, 0, inner.r, inner.g, inner.b, alpha);
    // A negative outerAlpha means the same opacity as the centre: alpha 0.8 with the default -1
    // stays 0.8 throughout, while outerAlpha 0 fades out towards the radius.
    cairo_pattern_add_color_stop_rgba(p, 1, outer.r, outer.g, outer.b, outerAlpha < 0 ? alpha : outerAlpha);
    cairo_set_source(cr_, p);
    cairo_fill_preserve(cr_);
    cairo_pattern_destroy(p);
}

void Canvas::strokePath(Rgb c, double width, double alpha) {
    setColor(c, alpha);
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
}

void Canvas::text(const std::string& utf8, double x, double y, double boxWidth, double boxHeight,
                  const TextStyle& style) {
    if (utf8.empty()) return;
    PangoContext* context = pango_font_map_create_context(fontMap());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_text(layout, utf8.c_str(), -1);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    // No automatic wrapping: texts carry their own line breaks, and Korean would otherwise be
    // broken inside words. The size shrinks until every line fits.
    const double pad = style.outlineWidth;

    int tw = 0, th = 0;
    // Each round cuts the size by 8 percent, so 24 is followed by 22.08 and about 20.3, until the
    // text plus an outline on both sides fits. If no size down to 6 fits, the last one tried stays
    // and the text runs over the box.
    for (double size = style.size; size >= 6; size *= 0.92) {
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, "NanumGothic");
        pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        // An absolute size is in device units times PANGO_SCALE, so the result does not depend on
        // a screen resolution.
        pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        tw = logical.width;
        th = logical.height;
        if (th + 2 * pad <= boxHeight && logical.width + 2 * pad <= boxWidth) break;
    }
    pango_cairo_update_context(cr_, context);
    cairo_save(cr_);
    // The current point becomes the top left corner of the layout: text 120 wide in a box of 200
    // starts 40 to the right of x. The glyphs join whatever path is current, and cairo_save does
    // not set a path aside, so callers need to arrive with an empty one.
    cairo_move_to(cr_, x + (boxWidth - tw) / 2, y + (boxHeight - th) / 2);
    pango_cairo_layout_path(cr_, layout);
    if (style.outlineWidth > 0) {
        setColor(style.outline, style.alpha);
        // A stroke is centred on the glyph edge, so half of it lies inside, where the fill is
        // painted over it. Doubling the width leaves outlineWidth outside: 3 is stroked as 6, with
        // 3 beyond the edge.
        cairo_set_line_width(cr_, style.outlineWidth * 2);
        cairo_stroke_preserve(cr_);
    }
    setColor(style.fill, style.alpha);
    cairo_fill(cr_);
    cairo_restore(cr_);
    g_object_unref(layout);
    g_object_unref(context);
}

std::vector<uint8_t> Canvas::rgba() const {
    // Pending drawing must reach the image memory before the pixels are read directly.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    std::vector<uint8_t> out(static_cast<size_t>(width_) * height_ * 4);
    for (int y = 0; y < height_; ++y) {
        // Source rows are stride bytes apart, whereas the output is packed at four bytes per
        // pixel.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width_; ++x) {
            const uint32_t p = row[x];  // cairo keeps premultiplied ARGB in native order
            uint8_t* o = &out[(static_cast<size_t>(y) * width_ + x) * 4];
            // Shifting the whole word gives the same order on any machine: 0x80402010 becomes the
            // bytes 40 20 10 80.
            o[0] = (p >> 16) & 0xff;
            o[1] = (p >> 8) & 0xff;
            o[2] = p & 0xff;
            o[3] = (p >> 24) & 0xff;
        }
    }
    return out;
}

std::string Canvas::pngBytes() const {
    std::string out;
    // Cairo delivers the file in pieces, and each is appended to out through the closure pointer.
    // Unlike rgba(), PNG output has its colours divided by alpha again.
    cairo_surface_write_to_png_stream(
        surface_,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    return out;
}

bool Canvas::writePng(const std::string& path) const {
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void pathRoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // The radius is limited to half the shorter side so that opposite corners cannot overlap: 100
    // by 20 with r = 15 uses 10, which gives round ends.
    r = std::min({r, w / 2, h / 2});
    // Without a new sub-path, cairo_arc would draw a line from the previous point to the first
    // corner. The straight sides come from that same joining between the four arcs.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void pathStar(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double turn) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        // Starts at the top, as y grows downwards, and goes clockwise in half steps: 5 points give
        // 10 corners 36 degrees apart, outer and inner in turn. turn is in radians.
        const double a = -M_PI / 2 + turn + i * M_PI / points;
        const double r = (i % 2 == 0) ? outer : inner;
        if (i == 0) cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

void pathHeart(cairo_t* cr, double cx, double cy, double s) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy + s * 0.9);
    // From the bottom tip up the left lobe to the notch; the next curve mirrors it back down the
    // right side.
    cairo_curve_to(cr, cx - s * 1.3, cy + s * 0.1, cx - s * 0.9, cy - s * 1.0, cx, cy - s * 0.35);
    cairo_curve_to(cr, cx + s * 0.9, cy - s * 1.0, cx + s * 1.3, cy + s * 0.1, cx, cy + s * 0.9);
    cairo_close_path(cr);
}

void pathDiamond(cairo_t* cr, double cx, double cy, double w, double h) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy - h / 2);
    cairo_line_to(cr, cx + w / 2, cy);
    cairo_line_to(cr, cx, cy + h / 2);
    cairo_line_to(cr, cx - w / 2, cy);
    cairo_close_path(cr);
}

void pathEllipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    // A zero scale would put the cairo context into a lasting error state.
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // Points are transformed as they are added, so the ellipse stays in the path, and undoing the
    // scale now keeps a later stroke evenly wide.
    cairo_restore(cr);
}

void drawGlow(Canvas& c, double cx, double cy, double radius, Rgb color, double alpha) {
    if (radius <= 0 || alpha <= 0) return;
    cairo_t* cr = c.cr();
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
    cairo_pattern_add_color_stop_rgba(p, 0, color.r, color.g, color.b, alpha);
    // A straight fade would still have 0.6 of alpha here; 0.55 makes the centre drop off a little
    // faster. The colour is the same at every stop, so the rim fades without darkening.
    cairo_pattern_add_color_stop_rgba(p, 0.4, color.r, color.g, color.b, alpha * 0.55);
    cairo_pattern_add_color_stop_rgba(p, 1, color.r, color.g, color.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}
