#include "engine/render/DrawList.h"


void DrawList::addTriangles(RefPtr<Texture2D> texture, BlendFunc blend, std::vector<Vertex> vertices) {
    if (vertices.size() < 3) return;
    DrawCommand c;
    c.kind = DrawKind::Triangles;
    c.texture = std::move(texture);
    c.blend = blend;
    c.vertices = std::move(vertices);
    commands_.push_back(std::move(c));
}

void DrawList::addQuad(RefPtr<Texture2D> texture, BlendFunc blend, const Vertex (&q)[4]) {
    addTriangles(std::move(texture), blend, {q[0], q[1], q[2], q[0], q[2], q[3]});
}

void DrawList::addLine(Vec2 from, Vec2 to, Color4B color, float width) {
    DrawCommand c;
    c.kind = DrawKind::Lines;
    c.vertices = {{from, {}, color}, {to, {}, color}};
    c.lineWidth = width;
    commands_.push_back(std::move(c));
}

void DrawList::pushScissor(const Rect& rect) {
    Rect clipped = scissors_.empty() ? rect : scissors_.back().intersection(rect);
    scissors_.push_back(clipped);
    DrawCommand c;
    c.kind = DrawKind::PushScissor;
    c.scissor = clipped;
    commands_.push_back(std::move(c));
}

void DrawList::popScissor() {
    if (scissors_.empty()) return;
    scissors_.pop_back();
    DrawCommand c;
    c.kind = DrawKind::PopScissor;
    if (!scissors_.empty()) c.scissor = scissors_.back();
    commands_.push_back(std::move(c));
}
