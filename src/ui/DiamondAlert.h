#pragma once

#include "ui/AlertLayer.h"

// "Not enough diamonds": the board with a button to the shop (0) and a close button (1). The
// caller sets the delegate, places it at the design frame's origin scaled by the screen scale,
// and opens the money shop on 0.
class DiamondAlert : public AlertLayer {
public:
    static RefPtr<DiamondAlert> create();
    void makeScreen(RefPtr<Sprite> board, int type) override;
};
