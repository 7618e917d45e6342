#include "engine/render/DrawList.h"

#include <algorithm>

#include "engine/render/SpriteFrameCache.h"

DrawList::DrawList() : pool_(std::make_shared<std::vector<Vertex>>()) {}

VertexRange DrawList::append(const Vertex* vertices, std::size_t count) {
    std::size_t first = pool_->size();
    pool_->insert(pool_->end(), vertices, vertices + count);
    return VertexRange(pool_, first, count);
}

void DrawList::clear() {
    commands_.clear();
    scissors_.clear();
    // Someone may still hold last frame's commands (a copy of the list); they keep its vertices.
    if (pool_.use_count() == 1) {
        pool_->clear();
    } else {
        auto fresh = std::make_shared<std::vector<Vertex>>();
        fresh->reserve(pool_->capacity());
        pool_ = std::move(fresh);
    }
}

void DrawList::addTriangles(RefPtr<Texture2D> texture, BlendFunc blend, const std::vector<Vertex>& vertices) {
    addTriangles(std::move(texture), blend, vertices.data(), vertices.size());
}

void DrawList::addTriangles(RefPtr<Texture2D> texture, BlendFunc blend, const Vertex* vertices, std::size_t count) {
    count = count / 3 * 3;
    if (count == 0) return;
    if (texture && !texture->isResident()) {
        // Its sheet was let go while something still shows it: a visible stand-in, never old memory.
        SpriteFrameCache& frames = SpriteFrameCache::getInstance();
        frames.reportMissingFrame("texture " + texture->name() + " (not loaded)");
        texture = frames.placeholderFrame()->texture();
    }
    DrawCommand& c = commands_.emplace_back();
    c.kind = DrawKind::Triangles;
    c.texture = std::move(texture);
    c.blend = blend;
    c.vertices = append(vertices, count);
}

namespace {

// Blends that leave a fully opaque source as it is.
bool keepsOpaqueSource(BlendFunc blend) {
    return (blend.src == BlendFunc::SrcAlpha || blend.src == BlendFunc::One) && blend.dst == BlendFunc::OneMinusSrcAlpha;
}

// An axis-aligned rectangle (two triangles as addQuad makes them) that contains the screen.
bool coversScreen(const DrawCommand& c, const Rect& screen) {
    if (c.kind != DrawKind::Triangles || !c.opaque || c.vertices.size() != 6) return false;
    const Vertex& a = c.vertices[0];  // bottom-left
    const Vertex& b = c.vertices[1];  // bottom-right
    const Vertex& d = c.vertices[2];  // top-right
    const Vertex& e = c.vertices[5];  // top-left
    if (a.position.y != b.position.y || d.position.y != e.position.y || a.position.x != e.position.x ||
        b.position.x != d.position.x)
        return false;
    float x0 = std::min(a.position.x, b.position.x), x1 = std::max(a.position.x, b.position.x);
    float y0 = std::min(a.position.y, e.position.y), y1 = std::max(a.position.y, e.position.y);
    return x0 <= screen.minX() && y0 <= screen.minY() && x1 >= screen.maxX() && y1 >= screen.maxY();
}

} // namespace

void DrawList::addQuad(RefPtr<Texture2D> texture, BlendFunc blend, const Vertex (&q)[4], bool opaque) {
    const Vertex triangles[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
    opaque = opaque && keepsOpaqueSource(blend) &&
             std::all_of(std::begin(q), std::end(q), [](const Vertex& v) { return v.color.a == 255; });
    const Texture2D* picture = texture.get();
    addTriangles(std::move(texture), blend, triangles, 6);
    // A texture swapped for the placeholder is not the opaque picture it stood for.
    if (opaque && commands_.back().texture.get() == picture) commands_.back().opaque = true;
}

void DrawList::dropHidden(const Rect& screen) {
    std::size_t cover = 0;
    int depth = 0;
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        const DrawCommand& c = commands_[i];
        if (c.kind == DrawKind::PushScissor) ++depth;
        else if (c.kind == DrawKind::PopScissor) --depth;
        else if (depth == 0 && coversScreen(c, screen)) cover = i;
    }
    if (cover > 0) commands_.erase(commands_.begin(), commands_.begin() + static_cast<std::ptrdiff_t>(cover));
}

void DrawList::addLine(Vec2 from, Vec2 to, Color4B color, float width) {
    const Vertex ends[2] = {{from, {}, color}, {to, {}, color}};
    DrawCommand& c = commands_.emplace_back();
    c.kind = DrawKind::Lines;
    c.vertices = append(ends, 2);
    c.lineWidth = width;
}

void DrawList::pushScissor(const Rect& rect) {
    Rect clipped = scissors_.empty() ? rect : scissors_.back().intersection(rect);
    scissors_.push_back(clipped);
    DrawCommand& c = commands_.emplace_back();
    c.kind = DrawKind::PushScissor;
    c.scissor = clipped;
}

void DrawList::popScissor() {
    if (scissors_.empty()) return;
    scissors_.pop_back();
    DrawCommand& c = commands_.emplace_back();
    c.kind = DrawKind::PopScissor;
    if (!scissors_.empty()) c.scissor = scissors_.back();
}

namespace {
bool drawnTogether(const DrawCommand& a, const DrawCommand& b) {
    if (a.kind != b.kind || a.blend != b.blend || a.opaque != b.opaque) return false;
    if (a.kind == DrawKind::Triangles) return a.texture == b.texture;
    return a.kind == DrawKind::Lines && a.lineWidth == b.lineWidth;
}
}

std::vector<DrawBatch> DrawList::batches() const {
    std::vector<DrawBatch> out;
    for (const DrawCommand& c : commands_) {
        if (!out.empty() && drawnTogether(*out.back().command, c) &&
            out.back().vertices.continuesInto(c.vertices)) {
            DrawBatch& last = out.back();
            last.vertices = last.vertices.joinedWith(c.vertices);
            ++last.commandCount;
            continue;
        }
        out.push_back({&c, c.vertices, 1});
    }
    return out;
}

std::size_t DrawList::drawCallCount() const {
    // Scissor changes carry no vertices; every batch that has some is drawn.
    auto drawn = batches();
    return static_cast<std::size_t>(
        std::count_if(drawn.begin(), drawn.end(), [](const DrawBatch& b) { return !b.vertices.empty(); }));
}
