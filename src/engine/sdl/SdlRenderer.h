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

// Executes a frame's DrawList on an SDL renderer whose current target is `pointsHigh` pixels high,
// one pixel per window point (window points have y up; the target has y down).
// Textures are uploaded on first use and cached by Texture2D::uniqueId until the engine lets go
// of them. Blend functions become custom SDL blend modes where the renderer supports them and the
// nearest built-in mode otherwise.
class SdlRenderer {
public:
    SdlRenderer(SDL_Renderer* renderer, int pointsHigh);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void execute(const DrawList& list);
    // Drops uploads of textures nobody else holds any more. Call once a frame.
    void endFrame();
    // Forgets every upload (after the device was lost); textures are uploaded again on next use.
    void releaseTextures();

    std::size_t cachedTextures() const { return textures_.size(); }
    int pointsHigh() const { return pointsHigh_; }

    // The built-in SDL mode closest to a blend function, for renderers without custom modes.
    static SDL_BlendMode nearestBuiltInMode(BlendFunc blend);
    // The exact SDL mode of a blend function (colour and alpha use the same factors).
    static SDL_BlendMode customMode(BlendFunc blend);
    // The clip rectangle in target pixels of a rectangle in window points.
    static SDL_Rect clipRectFor(const Rect& points, int pointsHigh);

private:
    struct Upload {
        RefPtr<Texture2D> texture;  // kept so the id stays meaningful; dropped when we are the last holder
        SDL_Texture* sdl = nullptr;
    };

    SDL_Texture* textureFor(Texture2D* texture);
    SDL_BlendMode modeFor(BlendFunc blend, SDL_Texture* texture);
    void drawTriangles(const DrawCommand& command);
    void drawLines(const DrawCommand& command);
    void applyClip();
    SDL_FPoint toTarget(Vec2 p) const { return {p.x, static_cast<float>(pointsHigh_) - p.y}; }

    SDL_Renderer* renderer_;
    int pointsHigh_;
    std::unordered_map<std::uint64_t, Upload> textures_;
    std::set<std::uint64_t> failedUploads_;
    std::map<unsigned long long, bool> customSupported_;  // by blend function, learnt on first use
    std::vector<Rect> clips_;
    std::vector<SDL_Vertex> vertices_;
};
