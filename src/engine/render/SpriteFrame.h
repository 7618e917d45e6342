#pragma once

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture2D.h"

// One picture inside a texture. rectInPixels is the frame's place in the texture (origin at the
// texture's top-left, y down) with the frame's size as it is shown; a rotated frame is stored
// turned 90 degrees clockwise, so in the texture it covers rect.width rows by rect.height
// columns. The frame may be trimmed: originalSize is the untrimmed picture and offset the
// displacement (y up) of the trimmed rectangle's centre from the original's centre.
class SpriteFrame : public Ref {
public:
    static RefPtr<SpriteFrame> create(RefPtr<Texture2D> texture, Rect rectInPixels, bool rotated = false,
                                      Vec2 offsetInPixels = {}, Size originalSizeInPixels = {});
    // The whole texture as one frame.
    static RefPtr<SpriteFrame> createWithTexture(RefPtr<Texture2D> texture);

    const RefPtr<Texture2D>& texture() const { return texture_; }
    const Rect& rectInPixels() const { return rect_; }
    bool isRotated() const { return rotated_; }
    Vec2 offsetInPixels() const { return offset_; }
    Size originalSizeInPixels() const { return originalSize_; }
    // The same in points (one to one with pixels: there is no content scale).
    Rect rect() const { return rect_; }
    Size originalSize() const { return originalSize_; }
    Vec2 offset() const { return offset_; }

    // True when every pixel of the frame's region is opaque (the texture remembers which are, even
    // with its pixels released): such a picture is drawn without blending and hides what lies
    // beneath it.
    bool isOpaque() const { return opaque_; }
    // Of a picture that is not wholly opaque, a large rectangle through its centre whose pixels
    // are all opaque, a pixel in from its edges so a smooth filter there reads opaque pixels only
    // (fractions of the shown picture, x from its left, y from its bottom): what is drawn beneath
    // it is never seen. Empty when there is none worth knowing (or the picture is small or
    // turned). Found on first use and kept.
    const Rect& opaqueInside() const;

    // Where the trimmed picture lies inside a box of originalSize with its origin at the lower
    // left, y up: the quad a sprite of this frame draws in its own content coordinates.
    Rect trimmedRectInOriginal() const;
    // Texture coordinates (0..1, v = 0 at the top row) of the shown picture's corners, in the
    // order bottom-left, bottom-right, top-right, top-left; rotation is taken into account.
    void cornerTexCoords(Vec2 (&corners)[4]) const;

private:
    RefPtr<Texture2D> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    bool opaque_ = false;
    mutable bool insideKnown_ = false;
    mutable Rect inside_;
};
