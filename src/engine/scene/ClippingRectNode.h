#pragma once

#include "engine/scene/Node.h"

// Clips the drawing of its children to a rectangle in its own space (by default its content
// box): the rectangle's window-space bounds are pushed as a scissor around the children.
class ClippingRectNode : public Node {
public:
    static RefPtr<ClippingRectNode> create();
    static RefPtr<ClippingRectNode> create(const Rect& clippingRect);

    void setClippingRect(const Rect& rect) {
        clippingRect_ = rect;
        hasRect_ = true;
    }
    Rect getClippingRect() const { return hasRect_ ? clippingRect_ : Rect({0, 0}, getContentSize()); }
    void setClippingEnabled(bool enabled) { enabled_ = enabled; }
    bool isClippingEnabled() const { return enabled_; }

    // The clipping rectangle in window points, given the node-to-window transform.
    Rect clipRectInWindow(const AffineTransform& transform) const;

    void visit(DrawList& list, const AffineTransform& parentTransform) override;

private:
    Rect clippingRect_;
    bool hasRect_ = false;
    bool enabled_ = true;
};
