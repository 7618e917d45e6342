/*
 * Draws one flat-coloured quad over the node's content rectangle. The colour lives in the node's
 * ordinary colour and opacity, so later setters and cascading parents take effect at the next
 * draw.
 */
#include "engine/scene/LayerColor.h"

#include "engine/director/Director.h"
#include "engine/render/DrawList.h"

RefPtr<LayerColor> LayerColor::create() { return makeRef<LayerColor>(); }

RefPtr<LayerColor> LayerColor::create(Color4B color) {
    Size win = Director::getInstance().getWinSize();
    return create(color, win.width, win.height);
}

RefPtr<LayerColor> LayerColor::create(Color4B color, float width, float height) {
    auto layer = makeRef<LayerColor>();
    layer->setColor({color.r, color.g, color.b});
    layer->setOpacity(color.a);
    layer->setContentSize({width, height});
    return layer;
}

LayerColor::LayerColor() { setColor(Color3B::black()); setOpacity(0); }

void LayerColor::draw(DrawList& list, const AffineTransform& transform) {
    Size s = getContentSize();
    Color3B c = getDisplayedColor();
    Color4B color{c.r, c.g, c.b, getDisplayedOpacity()};
    // The displayed opacity is tested, so a parent cascading opacity 0 skips the quad too. Under
    // another blend a zero alpha may still change pixels, so the quad is added.
    if (color.a == 0 && blend_ == BlendFunc::alphaNonPremultiplied()) return;  // nothing would show
    Vertex corners[4] = {{transform.apply({0, 0}), {}, color},
                         {transform.apply({s.width, 0}), {}, color},
                         {transform.apply({s.width, s.height}), {}, color},
                         {transform.apply({0, s.height}), {}, color}};
    list.addQuad(nullptr, blend_, corners, true);
}
