#pragma once

#include "engine/scene/Layer.h"

// The window that holds the pieces: a child of the board that clips its children to the board's
// 360 x 310 design points from 30 points left of the board's corner. It is two design points
// lower than six rows, so pieces sliding in from above stay hidden until they enter it.
class BoardWindowLayer : public Layer {
public:
    static RefPtr<BoardWindowLayer> create();

    // The clipping rectangle in window points (the board's corner read in the board's parent).
    Rect windowRect() const;
    void visit(DrawList& list, const AffineTransform& parentTransform) override;
};
