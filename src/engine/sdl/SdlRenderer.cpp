#include "engine/sdl/SdlRenderer.h"

#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/platform/Log.h"
#include "engine/render/SpriteFrameCache.h"

namespace {

SDL_BlendFactor factorFor(unsigned factor) {
    switch (factor) {
    case BlendFunc::Zero: return SDL_BLENDFACTOR_ZERO;
    case BlendFunc::One: return SDL_BLENDFACTOR_ONE;
    case BlendFunc::SrcColor: return SDL_BLENDFACTOR_SRC_COLOR;
    case BlendFunc::OneMinusSrcColor: return SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
    case BlendFunc::SrcAlpha: return SDL_BLENDFACTOR_SRC_ALPHA;
    case BlendFunc::OneMinusSrcAlpha: return SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFunc::DstAlpha: return SDL_BLENDFACTOR_DST_ALPHA;
    case BlendFunc::OneMinusDstAlpha: return SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA;
    case BlendFunc::DstColor: return SDL_BLENDFACTOR_DST_COLOR;
    case BlendFunc::OneMinusDstColor: return SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR;
    // A factor not listed above acts as One, so SDL is always handed a valid value.
    default: return SDL_BLENDFACTOR_ONE;
    }
}

SDL_Color toSdl(Color4B c) { return {c.r, c.g, c.b, c.a}; }

// Freed texture memory worth handing back to the system at once (a sheet, not a glyph page).
constexpr std::size_t kTrimAfterBytes = 4u << 20;

} // namespace

SDL_Rect SdlViewport::clipRectFor(const Rect& r) const {
    // Points have y up, so the target's top edge comes from maxY and its bottom edge from minY.
    SDL_FPoint topLeft = toTarget({r.minX(), r.maxY()}), bottomRight = toTarget({r.maxX(), r.minY()});
    // Edges are rounded rather than sizes, so neighbouring rectangles meet without a gap or
    // overlap. At scale 1.5 with no offset, x from 1 to 3 becomes 2 to 5, and x from 3 to 5
    // becomes 5 to 8.
    int x0 = static_cast<int>(std::lround(topLeft.x)), x1 = static_cast<int>(std::lround(bottomRight.x));
    int y0 = static_cast<int>(std::lround(topLeft.y)), y1 = static_cast<int>(std::lround(bottomRight.y));
    // An inverted rectangle ends up with size zero, which applyClip turns into a clip that hides
    // everything.
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, int pointsHigh) : renderer_(renderer) {
    viewport_.pointsHigh = pointsHigh;
#ifdef __GLIBC__
    // A software GL keeps textures on the C heap: blocks of a sheet's size are mapped on their own,
    // so one freed goes back to the system at once instead of leaving the heap at its highest.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kTrimAfterBytes));
#endif
}

// The SDL renderer is not owned here, but destroying it also destroys its textures, so this object
// has to go first.
SdlRenderer::~SdlRenderer() { releaseTextures(); }

void SdlRenderer::releaseTextures() {
    for (auto& [id, upload] : textures_) SDL_DestroyTexture(upload.sdl);
    textures_.clear();
    // Failures are forgotten as well, so a texture refused earlier gets another try.
    failedUploads_.clear();
}

SDL_BlendMode SdlRenderer::customMode(BlendFunc blend) {
    SDL_BlendFactor src = factorFor(blend.src), dst = factorFor(blend.dst);
    return SDL_ComposeCustomBlendMode(src, dst, SDL_BLENDOPERATION_ADD, src, dst, SDL_BLENDOPERATION_ADD);
}

SDL_BlendMode SdlRenderer::nearestBuiltInMode(BlendFunc b) {
    using F = BlendFunc;
    if (b.src == F::One && b.dst == F::Zero) return SDL_BLENDMODE_NONE;
    // The source factor is ignored here, so (SrcAlpha, One) and (One, One) both become ADD.
    if (b.dst == F::One) return SDL_BLENDMODE_ADD;
    // Both pairs come to source colour times destination colour.
    if ((b.src == F::DstColor && b.dst == F::Zero) || (b.src == F::Zero && b.dst == F::SrcColor))
        return SDL_BLENDMODE_MOD;
    if (b.src == F::DstColor && b.dst == F::OneMinusSrcAlpha) return SDL_BLENDMODE_MUL;
    return SDL_BLENDMODE_BLEND;
}

SDL_Rect SdlRenderer::clipRectFor(const Rect& r, int pointsHigh) {
    // With scale 1 and no offset, on a target 960 high, y from 100 to 200 gives a rectangle whose
    // top is 960 - 200 = 760 and whose height is 100.
    SdlViewport oneToOne;
    oneToOne.pointsHigh = pointsHigh;
    return oneToOne.clipRectFor(r);
}

SDL_BlendMode SdlRenderer::modeFor(BlendFunc blend, SDL_Texture* texture) {
    // The source factor fills the upper 32 bits and the destination the lower, so different pairs
    // get different keys.
    unsigned long long key = (static_cast<unsigned long long>(blend.src) << 32) | blend.dst;
    auto known = customSupported_.find(key);
    // A pair not seen before is assumed to work, and setting the mode is itself the test. A
    // refusal is stored as false, so later calls go straight to the built-in mode and the message
    // is not logged each time.
    bool custom = known == customSupported_.end() || known->second;
    SDL_BlendMode mode = custom ? customMode(blend) : nearestBuiltInMode(blend);
    // Geometry drawn without a texture takes its blend mode from the renderer's draw state.
    int result = texture ? SDL_SetTextureBlendMode(texture, mode) : SDL_SetRenderDrawBlendMode(renderer_, mode);
    if (result != 0 && custom) {
        Log::info("render: blend function (0x%x, 0x%x) not supported here, using the nearest built-in mode",
                  blend.src, blend.dst);
        customSupported_[key] = false;
        mode = nearestBuiltInMode(blend);
        if (texture) SDL_SetTextureBlendMode(texture, mode);
        else SDL_SetRenderDrawBlendMode(renderer_, mode);
    } else if (known == customSupported_.end()) {
        customSupported_[key] = custom;
    }
    return mode;
}

SDL_Texture* SdlRenderer::textureFor(Texture2D* texture) {
    if (!texture->isResident()) return nullptr;  // drawn as the placeholder
    if (auto found = textures_.find(texture->uniqueId()); found != textures_.end()) {
        Upload& upload = found->second;
        // A texture whose pixels grew (a glyph page) is uploaded again.
        if (upload.revision != texture->revision()) {
            SDL_UpdateTexture(upload.sdl, nullptr, texture->pixels().data(), texture->pixelsWide() * 4);
            upload.revision = texture->revision();
            texture->releasePixels();
        }
        return upload.sdl;
    }
    if (failedUploads_.count(texture->uniqueId())) return nullptr;
    // Copies of sheets let go this frame leave before a new one comes (a screen change would
    // otherwise hold both screens' sheets until the frame ends).
    dropReleasedTextures();
    SDL_Texture* sdl = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                         texture->pixelsWide(), texture->pixelsHigh());
    if (!sdl || SDL_UpdateTexture(sdl, nullptr, texture->pixels().data(), texture->pixelsWide() * 4) != 0) {
        Log::warning("render: cannot upload texture %s (%dx%d): %s", texture->name().c_str(), texture->pixelsWide(),
                     texture->pixelsHigh(), SDL_GetError());
        if (sdl) SDL_DestroyTexture(sdl);
        failedUploads_.insert(texture->uniqueId());
        return nullptr;
    }
    SDL_SetTextureScaleMode(sdl, texture->smoothFiltering() ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    textures_.emplace(texture->uniqueId(), Upload{texture, sdl, texture->revision()});
    texture->releasePixels();
    return sdl;
}

void SdlRenderer::endFrame() { dropReleasedTextures(); }

void SdlRenderer::dropReleasedTextures() {
    std::size_t dropped = 0;
    for (auto it = textures_.begin(); it != textures_.end();) {
        // Nobody else holds the texture, or its sheet was let go (evicted): its copy goes too.
        const Texture2D& texture = *it->second.texture;
        if (texture.referenceCount() <= 1 || !texture.isResident()) {
            dropped += static_cast<std::size_t>(texture.pixelsWide()) * texture.pixelsHigh() * 4;
            SDL_DestroyTexture(it->second.sdl);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
#ifdef __GLIBC__
    // A software GL keeps textures on the C heap; a sheet's tens of megabytes would otherwise stay
    // resident in the heap after they are freed.
    if (dropped >= kTrimAfterBytes) malloc_trim(0);
#endif
}

std::size_t SdlRenderer::uploadedBytes() const {
    std::size_t bytes = 0;
    for (const auto& [id, upload] : textures_)
        bytes += static_cast<std::size_t>(upload.texture->pixelsWide()) * upload.texture->pixelsHigh() * 4;
    return bytes;
}

void SdlRenderer::applyClip() {
    // Nothing is drawn outside the frame (into the bars of a letterboxed window).
    Rect frame(0, 0, static_cast<float>(viewport_.pointsWide), static_cast<float>(viewport_.pointsHigh));
    if (clips_.empty() && viewport_.pointsWide <= 0) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // The innermost scissor is used as it stands; it is not intersected here with the ones below
    // it.
    SDL_Rect rect = viewport_.clipRectFor(clips_.empty() ? frame : clips_.back());
    if (rect.w == 0 || rect.h == 0) {
        // An empty clip must hide everything; SDL would read a zero-sized rectangle as "no clip".
        rect = {-2, -2, 1, 1};
    }
    SDL_RenderSetClipRect(renderer_, &rect);
}

void SdlRenderer::drawTriangles(const DrawBatch& batch) {
    const DrawCommand& command = *batch.command;
    SDL_Texture* texture = nullptr;
    if (command.texture) {
        texture = textureFor(command.texture.get());
        // A picture the renderer cannot take (logged once) shows the missing-picture checker.
        if (!texture) texture = textureFor(SpriteFrameCache::getInstance().placeholderFrame()->texture().get());
        if (!texture) return;
    }
    // Opaque pictures replace what is beneath: no blending to pay for.
    if (!command.opaque) modeFor(command.blend, texture);
    else if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    else SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    vertices_.clear();
    for (const Vertex& v : batch.vertices)
        vertices_.push_back({toTarget(v.position), toSdl(v.color), {v.texCoord.x, v.texCoord.y}});
    ++drawCalls_;
    if (SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), nullptr, 0) != 0)
        Log::debug("render: geometry refused: %s", SDL_GetError());
}

void SdlRenderer::drawLines(const DrawBatch& batch) {
    const DrawCommand& command = *batch.command;
    modeFor(command.blend, nullptr);
    // Lines are at least one target pixel wide: at scale 0.5 that is 2 points, so half is 1.
    float half = std::max(command.lineWidth, 1.0f / viewport_.scale) / 2;
    vertices_.clear();
    // Vertices are taken in pairs, one pair per segment; an odd one at the end is ignored.
    for (std::size_t i = 0; i + 1 < batch.vertices.size(); i += 2) {
        const Vertex& a = batch.vertices[i];
        const Vertex& b = batch.vertices[i + 1];
        Vec2 d = b.position - a.position;
        float length = d.length();
        // A segment is a quad of the line's width; a zero-length one becomes a square dot.
        Vec2 from = a.position, to = b.position, across;
        if (length > 0) {
            // Perpendicular to the segment and half a width long: for d = (3, 4) and half = 1 it
            // is (-4, 3) / 5 = (-0.8, 0.6).
            across = Vec2(-d.y, d.x) * (half / length);
        } else {
            from -= Vec2(half, 0);
            to += Vec2(half, 0);
            across = Vec2(0, half);
        }
        Vec2 p0 = from - across, p1 = from + across, p2 = to + across, p3 = to - across;
        SDL_Color ca = toSdl(a.color), cb = toSdl(b.color);
        // Two triangles share the diagonal from p0 to p2. Each end keeps its own colour, so the
        // line blends from one to the other.
        SDL_Vertex q[6] = {{toTarget(p0), ca, {0, 0}}, {toTarget(p1), ca, {0, 0}}, {toTarget(p2), cb, {0, 0}},
                           {toTarget(p0), ca, {0, 0}}, {toTarget(p2), cb, {0, 0}}, {toTarget(p3), cb, {0, 0}}};
        vertices_.insert(vertices_.end(), std::begin(q), std::end(q));
    }
    if (vertices_.empty()) return;
    ++drawCalls_;
    SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), nullptr, 0);
}

void SdlRenderer::execute(const DrawList& list) {
    drawCalls_ = 0;
    clips_.clear();
    // With the stack empty, this replaces whatever clip was set before by that of the frame.
    applyClip();
    for (const DrawBatch& batch : list.batches()) {
        switch (batch.command->kind) {
        case DrawKind::Triangles: drawTriangles(batch); break;
        case DrawKind::Lines: drawLines(batch); break;
        case DrawKind::PushScissor:
            clips_.push_back(batch.command->scissor);
            applyClip();
            break;
        case DrawKind::PopScissor:
            // A pop without a push is ignored and leaves the frame's clip in force.
            if (!clips_.empty()) clips_.pop_back();
            applyClip();
            break;
        }
    }
    // Scissors still open at the end of the list must not clip what is drawn next.
    if (!clips_.empty()) {
        clips_.clear();
        applyClip();
    }
}
