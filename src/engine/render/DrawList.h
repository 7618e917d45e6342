#pragma once

#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture2D.h"

// One corner of a textured triangle, in window points (y up), with texture coordinates in 0..1
// (v = 0 at the top row of the texture) and a colour that multiplies the texel.
struct Vertex {
    Vec2 position;
    Vec2 texCoord;
    Color4B color;
};

enum class DrawKind { Triangles, Lines, PushScissor, PopScissor };

// What a frame draws, in order. The null backend keeps the list for tests; the window backend
// executes it. A Triangles command without a texture fills with the vertex colours.
struct DrawCommand {
    DrawKind kind = DrawKind::Triangles;
    RefPtr<Texture2D> texture;
    BlendFunc blend;
    std::vector<Vertex> vertices;  // Triangles: 3 per triangle; Lines: 2 per segment
    float lineWidth = 1;
    Rect scissor;                  // PushScissor: the clip rectangle in window points
};

class DrawList {
public:
    void addTriangles(RefPtr<Texture2D> texture, BlendFunc blend, std::vector<Vertex> vertices);
    // Corners in order bottom-left, bottom-right, top-right, top-left; drawn as two triangles.
    void addQuad(RefPtr<Texture2D> texture, BlendFunc blend, const Vertex (&corners)[4]);
    void addLine(Vec2 from, Vec2 to, Color4B color, float width = 1);
    // Scissor rectangles nest: each push clips to its rectangle intersected with the enclosing one.
    void pushScissor(const Rect& rect);
    void popScissor();
    void clear() { commands_.clear(); }

    const std::vector<DrawCommand>& commands() const { return commands_; }
    bool empty() const { return commands_.empty(); }

private:
    std::vector<DrawCommand> commands_;
    std::vector<Rect> scissors_;
};
