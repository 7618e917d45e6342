/*
 * Brackets the ordinary node visit with a scissor push and pop, so that what the visit draws is
 * clipped. A hidden node pushes nothing, and with clipping off the visit runs bare.
 */
#include "engine/scene/ClippingRectNode.h"

#include <algorithm>

#include "engine/render/DrawList.h"

RefPtr<ClippingRectNode> ClippingRectNode::create() { return makeRef<ClippingRectNode>(); }

RefPtr<ClippingRectNode> ClippingRectNode::create(const Rect& clippingRect) {
    auto node = makeRef<ClippingRectNode>();
    node->setClippingRect(clippingRect);
    return node;
}

Rect ClippingRectNode::clipRectInWindow(const AffineTransform& t) const { return t.applyToRect(getClippingRect()); }

void ClippingRectNode::visit(DrawList& list, const AffineTransform& parentTransform) {
    if (!isVisible()) return;
    if (!enabled_) {
        Node::visit(list, parentTransform);
        return;
    }
    // The rectangle is in this node's own space, so the parent's transform alone would misplace
    // it.
    list.pushScissor(clipRectInWindow(parentTransform.concat(nodeToParentTransform())));
    Node::visit(list, parentTransform);
    list.popScissor();
}
