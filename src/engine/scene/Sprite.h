#pragma once

#include <string>

#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

// A picture: a sprite frame drawn as one quad over the node's content size (the frame's
// untrimmed size), tinted by the displayed colour and opacity, with the texture's blend function
// unless one is set. A sprite asked for a picture that is not loaded shows the sprite frame
// cache's placeholder frame (a magenta checker) so the gap shows on screen; the missing name is
// logged once. An empty sprite (create()) draws nothing.
class Sprite : public Node {
public:
    static RefPtr<Sprite> create();
    // A picture file through the texture cache.
    static RefPtr<Sprite> create(const std::string& fileName);
    static RefPtr<Sprite> createWithSpriteFrameName(const std::string& frameName);
    static RefPtr<Sprite> createWithSpriteFrame(RefPtr<SpriteFrame> frame);
    static RefPtr<Sprite> createWithTexture(RefPtr<Texture2D> texture);
    // Part of a texture (pixels, origin top-left, y down).
    static RefPtr<Sprite> createWithTexture(RefPtr<Texture2D> texture, Rect rect);

    Sprite();

    // Shows another frame; the content size becomes the frame's size.
    void setDisplayFrame(RefPtr<SpriteFrame> frame);
    void setSpriteFrame(RefPtr<SpriteFrame> frame) { setDisplayFrame(std::move(frame)); }
    // Shows the named frame of the sprite frame cache; a missing one leaves a placeholder.
    void setDisplayFrameWithName(const std::string& frameName);
    SpriteFrame* displayFrame() const { return frame_.get(); }
    bool isFrameDisplayed(const SpriteFrame* frame) const { return frame && frame_.get() == frame; }
    Texture2D* getTexture() const { return frame_ ? frame_->texture().get() : nullptr; }
    void setTexture(RefPtr<Texture2D> texture);
    // Shows this part (pixels, origin top-left, y down) of the current texture.
    void setTextureRect(const Rect& rect);
    Rect getTextureRect() const { return frame_ ? frame_->rectInPixels() : Rect{}; }

    // The name of the picture that could not be found; empty when the sprite is not a placeholder.
    const std::string& missingName() const { return missing_; }
    bool isPlaceholder() const { return !missing_.empty(); }

    void setFlipX(bool flip) { flipX_ = flip; }
    void setFlipY(bool flip) { flipY_ = flip; }
    bool isFlipX() const { return flipX_; }
    bool isFlipY() const { return flipY_; }

    void setBlendFunc(BlendFunc blend) {
        blend_ = blend;
        customBlend_ = true;
    }
    BlendFunc getBlendFunc() const;

    void draw(DrawList& list, const AffineTransform& transform) override;

private:
    // report: log the name unless the loader already did.
    void showMissing(const std::string& name, bool report = true);

    RefPtr<SpriteFrame> frame_;
    std::string missing_;
    bool flipX_ = false, flipY_ = false;
    BlendFunc blend_;
    bool customBlend_ = false;
};
