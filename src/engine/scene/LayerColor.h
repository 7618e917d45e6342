/*
 * Declares a node whose content size is the filled area, so changing the size is enough to change
 * what is drawn.
 */
#pragma once

#include "engine/scene/Layer.h"

// A layer filled with one colour and opacity (the window size unless given).
class LayerColor : public Layer {
public:
    static RefPtr<LayerColor> create();
    static RefPtr<LayerColor> create(Color4B color);
    static RefPtr<LayerColor> create(Color4B color, float width, float height);

    LayerColor();

    void changeWidth(float width) { setContentSize({width, getContentSize().height}); }
    void changeHeight(float height) { setContentSize({getContentSize().width, height}); }
    void changeWidthAndHeight(float width, float height) { setContentSize({width, height}); }

    void setBlendFunc(BlendFunc blend) { blend_ = blend; }
    BlendFunc getBlendFunc() const { return blend_; }

    void draw(DrawList& list, const AffineTransform& transform) override;

private:
    // Fits draw, which passes the colour without multiplying it by the alpha.
    BlendFunc blend_ = BlendFunc::alphaNonPremultiplied();
};
