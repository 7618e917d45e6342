/*
 * Clips its children to a rectangle worked out again at each visit, so the clip follows the board
 * as it moves.
 */
#include "board/BoardWindowLayer.h"

#include "engine/render/DrawList.h"
#include "ui/Common.h"

RefPtr<BoardWindowLayer> BoardWindowLayer::create() { return makeRef<BoardWindowLayer>(); }

Rect BoardWindowLayer::windowRect() const {
    const Node* board = getParent();
    Point corner;
    if (board) {
        corner = board->getPosition();
        // The board's position is in its parent's space, so the parent's transform must carry it
        // to window points.
        if (const Node* above = board->getParent()) corner = above->nodeToWorldTransform().apply(corner);
    }
    const float k = Common::sharedUtil().pointFactor();
    // The 30-point margin is not scaled.
    return {corner.x - 30, corner.y, 360 * k, 310 * k};
}

void BoardWindowLayer::visit(DrawList& list, const AffineTransform& parentTransform) {
    if (!isVisible()) return;
    list.pushScissor(windowRect());
    Layer::visit(list, parentTransform);
    // Must match the push, or later drawing would stay clipped.
    list.popScissor();
}
