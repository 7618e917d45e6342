/*
 * Small value types passed around by copy: points, sizes, boxes, colours, blend factors and affine
 * transforms. A Rect is a Vec2 origin with a Size, and an AffineTransform moves points directly
 * and boxes by way of their four corners. Nothing here allocates or keeps shared state, so results
 * depend on the arguments alone. Inputs are taken as given: apart from the fitting of sizes and
 * the inverse, no zero or negative value is treated specially.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Plain geometry and colour values of the engine. Points are in node units, y up.
struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    // Floats are compared exactly, so the same spot reached through different arithmetic may
    // compare unequal.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::hypot(x, y); }
    float distance(Vec2 o) const { return (*this - o).length(); }
};
using Point = Vec2;

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
    constexpr bool operator==(const Size&) const = default;
};

// The largest size of `shape`'s proportions inside `box` (whole points), or `box` itself when
// either has no area: what a frame of that shape covers in a window of another shape.
inline Size fittedInside(Size box, Size shape) {
    // Keeps zero out of the divisions below. The box comes back unrounded here.
    if (box.width <= 0 || box.height <= 0 || shape.width <= 0 || shape.height <= 0) return box;
    // The smaller ratio is the one at which both sides fit: a 400x300 shape in a 1000x600 box has
    // ratios 2.5 and 2, so it is scaled by 2 to 800x600.
    const float scale = std::min(box.width / shape.width, box.height / shape.height);
    // Rounding can pass a fractional side of the box, so each side is capped: 100.6 rounds to 101
    // and is cut back to 100.6.
    return {std::min(box.width, std::round(shape.width * scale)), std::min(box.height, std::round(shape.height * scale))};
}

struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr float midX() const { return origin.x + size.width / 2; }
    constexpr float midY() const { return origin.y + size.height / 2; }
    // All four edges count as inside, so a point on the edge shared by two neighbouring boxes is
    // in both.
    constexpr bool containsPoint(Vec2 p) const { return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY(); }
    // Boxes that only touch do intersect: x ranges 0..10 and 10..20 pass this test although their
    // intersection has width 0.
    constexpr bool intersectsRect(const Rect& r) const {
        return !(maxX() < r.minX() || r.maxX() < minX() || maxY() < r.minY() || r.maxY() < minY());
    }
    Rect intersection(const Rect& r) const {
        float x0 = std::max(minX(), r.minX()), y0 = std::max(minY(), r.minY());
        float x1 = std::min(maxX(), r.maxX()), y1 = std::min(maxY(), r.maxY());
        // Boxes that lie apart give a size of 0, not a negative one. The origin is still the
        // larger of the two minimums: x ranges 0..10 and 20..30 give x 20, width 0.
        return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    constexpr bool operator==(const Rect&) const = default;
};

struct Color3B {
    std::uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B&) const = default;
    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

struct Color4B {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color4B&) const = default;
};

// Source and destination factors of the blend equation (OpenGL's constants).
struct BlendFunc {
    enum Factor : unsigned {
        Zero = 0,
        One = 1,
        SrcColor = 0x0300,
        OneMinusSrcColor = 0x0301,
        SrcAlpha = 0x0302,
        OneMinusSrcAlpha = 0x0303,
        DstAlpha = 0x0304,
        OneMinusDstAlpha = 0x0305,
        DstColor = 0x0306,
        OneMinusDstColor = 0x0307,
    };
    // The default pair equals alphaPremultiplied(): the source is added unweighted because its
    // colour already carries its alpha. The fields are plain unsigned, so a factor outside the
    // enum can be stored too.
    unsigned src = One;
    unsigned dst = OneMinusSrcAlpha;
    constexpr bool operator==(const BlendFunc&) const = default;
    static constexpr BlendFunc alphaPremultiplied() { return {One, OneMinusSrcAlpha}; }
    static constexpr BlendFunc alphaNonPremultiplied() { return {SrcAlpha, OneMinusSrcAlpha}; }
    // The destination keeps its full weight, so drawing adds light and does not cover what is
    // behind.
    static constexpr BlendFunc additive() { return {SrcAlpha, One}; }
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    // The defaults form the identity, which is why identity() can return an empty initializer. (a,
    // b) is where the x unit vector goes, (c, d) the y unit vector, and (tx, ty) the origin.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static constexpr AffineTransform identity() { return {}; }
    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The axis-aligned box around the transformed rectangle.
    Rect applyToRect(const Rect& r) const {
        // A rotation or flip can make any corner the extreme one, so all four are mapped. A
        // quarter turn (a 0, b 1, c -1, d 0) takes the box 0,0 sized 2x1 to the box -1,0 sized
        // 1x2.
        Vec2 corners[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}), apply({r.maxX(), r.maxY()}),
                           apply({r.minX(), r.maxY()})};
        float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
        for (const Vec2& p : corners) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // this after other: first other, then this.
    constexpr AffineTransform concat(const AffineTransform& o) const {
        // The order matters, since this transform's linear part also acts on the translation of o.
        // With a move by 10 as this and a scale by 2 as o, x = 3 becomes 16; the other way round
        // it becomes 26.
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    AffineTransform inverse() const {
        float det = a * d - b * c;
        // A transform that flattens the plane, such as a scale of 0 on one axis, has no inverse;
        // the identity stands in, and the caller gets no other sign of it.
        if (det == 0) return identity();
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        // The translation is undone in the inverted axes: for scale 2 and tx 10, ia is 0.5 and the
        // new tx is -5, so 16 goes back to 3.
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
};
