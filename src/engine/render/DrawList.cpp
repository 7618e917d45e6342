#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/render/SpriteFrameCache.h"

DrawList::DrawList() : pool_(std::make_shared<std::vector<Vertex>>()) {}

VertexRange DrawList::append(const Vertex* vertices, std::size_t count) {
    std::size_t first = pool_->size();
    pool_->insert(pool_->end(), vertices, vertices + count);
    return VertexRange(pool_, first, count);
}

void DrawList::clear() {
    // Must come before the use_count test: each command with vertices holds a share of the pool,
    // which would keep the count above 1.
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

// The rectangle of an axis-aligned quad given by its corners (bottom-left, bottom-right,
// top-right, top-left, as addQuad takes them), if it is one.
std::optional<Rect> rectOf(const Vertex& a, const Vertex& b, const Vertex& d, const Vertex& e) {
    if (a.position.y != b.position.y || d.position.y != e.position.y || a.position.x != e.position.x ||
        b.position.x != d.position.x)
        return std::nullopt;
    float x0 = std::min(a.position.x, b.position.x), x1 = std::max(a.position.x, b.position.x);
    float y0 = std::min(a.position.y, e.position.y), y1 = std::max(a.position.y, e.position.y);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// A quad as addQuad records it: its corners and its rectangle, if it is axis-aligned.
std::optional<Rect> quadRect(const DrawCommand& c) {
    if (c.kind != DrawKind::Triangles || c.vertices.size() != 6) return std::nullopt;
    return rectOf(c.vertices[0], c.vertices[1], c.vertices[2], c.vertices[5]);
}

bool hasArea(const Rect& r) { return r.size.width > 0 && r.size.height > 0; }

// Draws that change no pixel: the destination is kept where the source has no alpha, and the
// source adds nothing, being black and clear at every corner (a faded premultiplied picture),
// or weighed by an alpha that is zero there.
bool invisible(const DrawCommand& c) {
    if (c.kind != DrawKind::Triangles || (c.blend.dst != BlendFunc::One && c.blend.dst != BlendFunc::OneMinusSrcAlpha))
        return false;
    const bool byAlpha = c.blend.src == BlendFunc::SrcAlpha;
    return std::all_of(c.vertices.begin(), c.vertices.end(), [&](const Vertex& v) {
        return v.color.a == 0 && (byAlpha || (v.color.r == 0 && v.color.g == 0 && v.color.b == 0));
    });
}

bool contains(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

// The box a drawing command can touch (a line's reaches half its width beside it).
Rect boundsOf(const DrawCommand& c) {
    float x0 = c.vertices[0].position.x, x1 = x0, y0 = c.vertices[0].position.y, y1 = y0;
    for (const Vertex& v : c.vertices) {
        x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    float reach = c.kind == DrawKind::Lines ? std::max(1.0f, c.lineWidth) : 0;
    return {x0 - reach, y0 - reach, x1 - x0 + 2 * reach, y1 - y0 + 2 * reach};
}

} // namespace

void DrawList::addQuad(RefPtr<Texture2D> texture, BlendFunc blend, const Vertex (&q)[4], bool opaque,
                       const Rect& opaqueInside) {
    const Vertex triangles[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
    const bool fullAlpha = keepsOpaqueSource(blend) &&
                           std::all_of(std::begin(q), std::end(q), [](const Vertex& v) { return v.color.a == 255; });
    opaque = opaque && fullAlpha;
    const Texture2D* picture = texture.get();
    addTriangles(std::move(texture), blend, triangles, 6);
    // A texture swapped for the placeholder is not the opaque picture it stood for.
    if (commands_.back().texture.get() != picture || !fullAlpha) return;
    DrawCommand& c = commands_.back();
    c.opaque = opaque;
    std::optional<Rect> whole = rectOf(q[0], q[1], q[2], q[3]);
    if (!whole) return;
    if (opaque) {
        c.cover = *whole;
    } else if (hasArea(opaqueInside)) {
        // The corners may run right to left or top to bottom (a flipped picture).
        auto at = [](float from, float to, float f) { return from + (to - from) * f; };
        float x0 = at(q[0].position.x, q[1].position.x, opaqueInside.minX());
        float x1 = at(q[0].position.x, q[1].position.x, opaqueInside.maxX());
        float y0 = at(q[0].position.y, q[3].position.y, opaqueInside.minY());
        float y1 = at(q[0].position.y, q[3].position.y, opaqueInside.maxY());
        c.cover = Rect(std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0));
    }
}

void DrawList::dropHidden(const Rect& screen) {
    // The clip each command is drawn in: the screen, or the innermost scissor around it. A window
    // rounds a scissor to whole pixels, so it is taken a point larger to find what lies outside it
    // and a point smaller for what an opaque quad inside it paints.
    struct Clip {
        Rect outer, inner;
    };
    std::vector<Clip> clipOf(commands_.size(), Clip{screen, screen});
    std::vector<Clip> open;
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        const DrawCommand& c = commands_[i];
        if (c.kind == DrawKind::PushScissor) {
            const Rect& r = c.scissor;
            open.push_back({Rect(r.minX() - 1, r.minY() - 1, r.size.width + 2, r.size.height + 2),
                            Rect(r.minX() + 1, r.minY() + 1, std::max(0.0f, r.size.width - 2),
                                 std::max(0.0f, r.size.height - 2))});
        } else if (c.kind == DrawKind::PopScissor && !open.empty()) {
            open.pop_back();
        }
        if (!open.empty()) clipOf[i] = open.back();
    }
    // From the last command back: what an opaque rectangle drawn later paints over wholly (inside
    // its clip) is never seen, and neither is what its own clip cuts away entirely.
    std::vector<Rect>& covers = coverScratch_;
    covers.clear();
    std::vector<bool> hidden(commands_.size(), false);
    bool any = false;
    for (std::size_t i = commands_.size(); i-- > 0;) {
        const DrawCommand& c = commands_[i];
        if (c.kind != DrawKind::Triangles && c.kind != DrawKind::Lines) continue;
        Rect shown = boundsOf(c).intersection(clipOf[i].outer).intersection(screen);
        bool seen = hasArea(shown) && !invisible(c) &&
                    std::none_of(covers.begin(), covers.end(), [&](const Rect& r) { return contains(r, shown); });
        if (!seen) {
            hidden[i] = any = true;
            continue;
        }
        // The largest cover over it may leave only thin bands of it to draw.
        bool cut = false;
        if (!covers.empty()) {
            const Rect* most = nullptr;
            float mostArea = 0;
            for (const Rect& r : covers) {
                Rect over = r.intersection(shown);
                if (over.size.width * over.size.height > mostArea) most = &r, mostArea = over.size.width * over.size.height;
            }
            if (most && cutAway(commands_[i], *most, clipOf[i].outer.intersection(screen))) any = cut = true;
        }
        // What was cut paints only its bands now: they are left out of the covers.
        if (!cut && c.kind == DrawKind::Triangles && hasArea(c.cover)) {
            Rect painted = c.cover.intersection(clipOf[i].inner);
            // One that contains the rest hides all they hide: only it needs keeping.
            if (contains(painted, screen)) covers.clear();
            covers.push_back(painted);
        }
    }
    if (!any) return;
    dropCommands(hidden);
}

bool DrawList::cutAway(DrawCommand& c, const Rect& cover, const Rect& clip) {
    const std::optional<Rect> quad = quadRect(c);
    if (!quad || !hasArea(*quad)) return false;
    // What lies outside the clip is not drawn either way.
    const std::optional<Rect> whole = quad->intersection(clip);
    // Colours are kept only when the same at every corner (a gradient would be cut unevenly).
    const Vertex& a = c.vertices[0];
    if (std::any_of(c.vertices.begin(), c.vertices.end(), [&](const Vertex& v) { return !(v.color == a.color); }))
        return false;
    const Rect over = cover.intersection(*whole);
    if (!hasArea(over)) return false;
    // Bands above and below the cover, and beside it between them.
    Rect bands[4] = {{whole->minX(), over.maxY(), whole->size.width, whole->maxY() - over.maxY()},
                     {whole->minX(), whole->minY(), whole->size.width, over.minY() - whole->minY()},
                     {whole->minX(), over.minY(), over.minX() - whole->minX(), over.size.height},
                     {over.maxX(), over.minY(), whole->maxX() - over.maxX(), over.size.height}};
    float left = 0;
    for (const Rect& r : bands) left += hasArea(r) ? r.size.width * r.size.height : 0;
    // Worth it only when most of it is covered: each band is a quad more to send.
    if (left > quad->size.width * quad->size.height / 2) return false;
    // Texture coordinates across the quad are affine (a rectangle in the texture, turned or not).
    const Vertex bl = c.vertices[0], br = c.vertices[1], tl = c.vertices[5];
    auto vertexAt = [&](float x, float y) {
        float fx = (x - bl.position.x) / (br.position.x - bl.position.x);
        float fy = (y - bl.position.y) / (tl.position.y - bl.position.y);
        Vec2 uv = bl.texCoord + (br.texCoord - bl.texCoord) * fx + (tl.texCoord - bl.texCoord) * fy;
        return Vertex{{x, y}, uv, a.color};
    };
    std::vector<Vertex>& cut = cutScratch_;
    cut.clear();
    for (const Rect& r : bands) {
        if (!hasArea(r)) continue;
        const Vertex p0 = vertexAt(r.minX(), r.minY()), p1 = vertexAt(r.maxX(), r.minY()),
                     p2 = vertexAt(r.maxX(), r.maxY()), p3 = vertexAt(r.minX(), r.maxY());
        cut.insert(cut.end(), {p0, p1, p2, p0, p2, p3});
    }
    c.vertices = cut.empty() ? VertexRange() : append(cut.data(), cut.size());
    return true;
}

void DrawList::dropCommands(const std::vector<bool>& hidden) {
    // The rest are copied into the spare storage, so what is drawn together stays one run.
    if (!spare_ || spare_.use_count() > 1) spare_ = std::make_shared<std::vector<Vertex>>();
    spare_->clear();
    spare_->reserve(pool_->size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        if (hidden[i]) continue;
        DrawCommand& c = commands_[i];
        std::size_t first = spare_->size();
        spare_->insert(spare_->end(), c.vertices.begin(), c.vertices.end());
        c.vertices = VertexRange(spare_, first, c.vertices.size());
        if (kept != i) commands_[kept] = std::move(c);
        ++kept;
    }
    commands_.resize(kept);
    std::swap(pool_, spare_);
}

void DrawList::addLine(Vec2 from, Vec2 to, Color4B color, float width) {
    const Vertex ends[2] = {{from, {}, color}, {to, {}, color}};
    DrawCommand& c = commands_.emplace_back();
    c.kind = DrawKind::Lines;
    c.vertices = append(ends, 2);
    c.lineWidth = width;
}

void DrawList::pushScissor(const Rect& rect) {
    // The stored rectangle is already clipped by all enclosing ones, so intersecting with the top
    // of the stack is enough.
    Rect clipped = scissors_.empty() ? rect : scissors_.back().intersection(rect);
    scissors_.push_back(clipped);
    DrawCommand& c = commands_.emplace_back();
    c.kind = DrawKind::PushScissor;
    c.scissor = clipped;
}

void DrawList::popScissor() {
    // A pop without a push records nothing, so every PopScissor command has an earlier
    // PushScissor.
    if (scissors_.empty()) return;
    scissors_.pop_back();
    DrawCommand& c = commands_.emplace_back();
    c.kind = DrawKind::PopScissor;
    // The command carries the enclosing rectangle to return to; after the outermost pop it keeps
    // the default one.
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
        // The vertices must also be adjacent in the pool: quads at 0..5 and 6..11 become one batch
        // of 12 vertices with commandCount 2.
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
