#include "engine/scene/ClippingRectNode.h"

#include <algorithm>

#include "engine/render/DrawList.h"

RefPtr<ClippingRectNode> ClippingRectNode::create() { return makeRef<ClippingRectNode>(); }

RefPtr<ClippingRectNode> ClippingRectNode::create(const Rect& clippingRect) {
    auto node = makeRef<ClippingRectNode>();
    node->setClippingRect(clippingRect);
    return node;
}

Rect ClippingRectNode::clipRectInWindow(const AffineTransform& t) const {
    Rect r = getClippingRect();
    Vec2 c[4] = {t.apply({r.minX(), r.minY()}), t.apply({r.maxX(), r.minY()}), t.apply({r.maxX(), r.maxY()}),
                 t.apply({r.minX(), r.maxY()})};
    float x0 = c[0].x, x1 = x0, y0 = c[0].y, y1 = y0;
    for (const Vec2& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void ClippingRectNode::visit(DrawList& list, const AffineTransform& parentTransform) {
    if (!isVisible()) return;
    if (!enabled_) {
        Node::visit(list, parentTransform);
        return;
    }
    list.pushScissor(clipRectInWindow(parentTransform.concat(nodeToParentTransform())));
    Node::visit(list, parentTransform);
    list.popScissor();
}
