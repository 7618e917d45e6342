#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/render/DrawList.h"
#include "engine/render/Texture2D.h"

// Where window points land on the render target: pixels per point and the target pixel of the
// frame's top-left corner (window points have y up; the target has y down).
struct SdlViewport {
    int pointsWide = 0, pointsHigh = 0;
    float scale = 1;
    float left = 0, top = 0;

    SDL_FPoint toTarget(Vec2 p) const { return {left + p.x * scale, top + (pointsHigh - p.y) * scale}; }
    // The clip rectangle in target pixels of a rectangle in window points.
    SDL_Rect clipRectFor(const Rect& points) const;
};

// Executes a frame's DrawList on an SDL renderer, straight into the target at its own pixel size
// (so a large or dense window is as sharp as its pixels allow). Consecutive commands that
// DrawList::batches merges are one SDL_RenderGeometry call.
// Textures are uploaded on first use and cached by Texture2D::uniqueId until the engine lets go
// of them; a texture that can load its pixels again from its file lets go of its copy in memory
// once uploaded. Blend functions become custom SDL blend modes where the renderer supports them and
// the nearest built-in mode otherwise.
class SdlRenderer {
public:
    // One pixel per point on a target `pointsHigh` pixels high, until setViewport says otherwise.
    SdlRenderer(SDL_Renderer* renderer, int pointsHigh);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void setViewport(const SdlViewport& viewport) { viewport_ = viewport; }
    const SdlViewport& viewport() const { return viewport_; }
    void execute(const DrawList& list);
    // Uploads the texture now (it is kept until the engine lets go of it, as if drawn).
    void upload(Texture2D& texture) { textureFor(&texture); }
    // SDL_RenderGeometry calls of the last execute.
    std::size_t drawCalls() const { return drawCalls_; }
    // Drops uploads of textures nobody else holds any more. Call once a frame.
    void endFrame();
    // Forgets every upload (after the device was lost); textures are uploaded again on next use.
    void releaseTextures();

    std::size_t cachedTextures() const { return textures_.size(); }
    // Bytes of pixels uploaded (what the textures cost the graphics memory).
    std::size_t uploadedBytes() const;
    int pointsHigh() const { return viewport_.pointsHigh; }

    // The built-in SDL mode closest to a blend function, for renderers without custom modes.
    static SDL_BlendMode nearestBuiltInMode(BlendFunc blend);
    // The exact SDL mode of a blend function (colour and alpha use the same factors).
    static SDL_BlendMode customMode(BlendFunc blend);
    // The clip rectangle in target pixels of a rectangle in window points, one pixel per point.
    static SDL_Rect clipRectFor(const Rect& points, int pointsHigh);

private:
    struct Upload {
        RefPtr<Texture2D> texture;  // kept so the id stays meaningful; dropped when we are the last holder
        SDL_Texture* sdl = nullptr;
        std::uint64_t revision = 0;
    };

    SDL_Texture* textureFor(Texture2D* texture);
    // Destroys the uploads of textures nobody else holds or that were evicted.
    void dropReleasedTextures();
    SDL_BlendMode modeFor(BlendFunc blend, SDL_Texture* texture);
    void drawTriangles(const DrawBatch& batch);
    void drawLines(const DrawBatch& batch);
    void applyClip();
    SDL_FPoint toTarget(Vec2 p) const { return viewport_.toTarget(p); }

    SDL_Renderer* renderer_;
    SdlViewport viewport_;
    std::size_t drawCalls_ = 0;
    std::unordered_map<std::uint64_t, Upload> textures_;
    std::set<std::uint64_t> failedUploads_;
    std::map<unsigned long long, bool> customSupported_;  // by blend function, learnt on first use
    std::vector<Rect> clips_;
    std::vector<SDL_Vertex> vertices_;
};
