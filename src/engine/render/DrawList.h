#pragma once

#include <cstddef>
#include <memory>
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

// A command's vertices: a run of the frame's shared vertex storage. Reads like a vector of
// vertices (size, [], begin/end) and stays valid as long as any copy of its list or command does.
class VertexRange {
public:
    VertexRange() = default;
    VertexRange(std::shared_ptr<const std::vector<Vertex>> pool, std::size_t first, std::size_t count)
        : pool_(std::move(pool)), first_(first), count_(count) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const Vertex* begin() const { return pool_ ? pool_->data() + first_ : nullptr; }
    const Vertex* end() const { return begin() + count_; }
    const Vertex& operator[](std::size_t i) const { return begin()[i]; }
    const Vertex& front() const { return begin()[0]; }
    const Vertex& back() const { return begin()[count_ - 1]; }

    std::size_t first() const { return first_; }
    // Whether `next` continues this run in the same storage (so both can be drawn as one).
    bool continuesInto(const VertexRange& next) const {
        return pool_ && pool_ == next.pool_ && first_ + count_ == next.first_;
    }
    // This run followed by `next`, which continues it.
    VertexRange joinedWith(const VertexRange& next) const { return VertexRange(pool_, first_, count_ + next.count_); }

private:
    std::shared_ptr<const std::vector<Vertex>> pool_;
    std::size_t first_ = 0, count_ = 0;
};

enum class DrawKind { Triangles, Lines, PushScissor, PopScissor };

// What a frame draws, in order. The null backend keeps the list for tests; the window backend
// executes it. A Triangles command without a texture fills with the vertex colours.
struct DrawCommand {
    DrawKind kind = DrawKind::Triangles;
    RefPtr<Texture2D> texture;
    BlendFunc blend;
    VertexRange vertices;  // Triangles: 3 per triangle; Lines: 2 per segment
    float lineWidth = 1;
    Rect scissor;          // PushScissor: the clip rectangle in window points
    // Triangles: every pixel they cover ends fully opaque, so they are drawn without blending and
    // hide what was drawn before them.
    bool opaque = false;
    // Triangles: a rectangle of the window (points) that they paint fully opaque, hiding what
    // was drawn there before; empty when none is known. An opaque quad's is the quad itself.
    Rect cover;
};

// Consecutive commands that a backend draws with one call: the first command says how (kind,
// texture, blend, line width), `vertices` holds the vertices of them all.
struct DrawBatch {
    const DrawCommand* command = nullptr;
    VertexRange vertices;
    std::size_t commandCount = 0;
};

// The frame's commands. Vertices of all commands live in one storage that is kept from frame to
// frame, so recording a quad allocates nothing once the frame's size has been reached.
class DrawList {
public:
    DrawList();

    void addTriangles(RefPtr<Texture2D> texture, BlendFunc blend, const std::vector<Vertex>& vertices);
    void addTriangles(RefPtr<Texture2D> texture, BlendFunc blend, const Vertex* vertices, std::size_t count);
    // Corners in order bottom-left, bottom-right, top-right, top-left; drawn as two triangles.
    // Opaque: the picture (or, without a texture, the colour) covers with full alpha; the quad is
    // taken as opaque only when its corners' alpha is full too and the blend is an ordinary one.
    // opaqueInside: of a picture not wholly opaque, the part that is (fractions of the quad, x
    // from its first corner to its second, y from its first to its fourth).
    void addQuad(RefPtr<Texture2D> texture, BlendFunc blend, const Vertex (&corners)[4], bool opaque = false,
                 const Rect& opaqueInside = {});
    void addLine(Vec2 from, Vec2 to, Color4B color, float width = 1);
    // Scissor rectangles nest: each push clips to its rectangle intersected with the enclosing one.
    void pushScissor(const Rect& rect);
    void popScissor();
    void clear();
    // Leaves out what is never seen: a command whose box lies wholly inside the cover of one
    // drawn after it (within that one's clip), wholly outside the screen or its own clip, or
    // drawn with no alpha at all. A quad mostly under such a cover is cut down to the bands of
    // it that show. A full-screen backdrop hides the scenes beneath it, a board the pieces and
    // panels under it.
    void dropHidden(const Rect& screen);

    const std::vector<DrawCommand>& commands() const { return commands_; }
    bool empty() const { return commands_.empty(); }

    // The draw calls of the list: consecutive triangles of the same texture and blend function
    // (and consecutive lines of the same width and blend) merge; scissor changes stand alone.
    std::vector<DrawBatch> batches() const;
    // The batches that draw something: a backend's draw calls (a scissor change is a state
    // change, not a draw call).
    std::size_t drawCallCount() const;
    std::size_t vertexCount() const { return pool_->size(); }

private:
    VertexRange append(const Vertex* vertices, std::size_t count);
    // Removes the commands marked, their vertices too (the rest stay in one run for batching).
    void dropCommands(const std::vector<bool>& hidden);
    // Replaces a quad's vertices by those of the parts of it inside `clip` and outside `cover`,
    // if they are much less; true when it did.
    bool cutAway(DrawCommand& c, const Rect& cover, const Rect& clip);

    std::vector<DrawCommand> commands_;
    std::vector<Rect> scissors_;
    std::shared_ptr<std::vector<Vertex>> pool_;
    std::shared_ptr<std::vector<Vertex>> spare_;  // what dropCommands copies into, kept for reuse
    std::vector<Rect> coverScratch_;
    std::vector<Vertex> cutScratch_;
};
