/*
 * Rains animated paper pieces at a rate tied to elapsed time. The scheduled paperDrop adds up time
 * in due_ and calls dropOne for each interval it can pay for. Each piece then runs its own actions
 * and removes itself, so the layer keeps no list of them.
 */
#include "board/PaperDropLayer.h"

#include <cstdlib>

#include "engine/action/Actions.h"
#include "engine/scene/Sprite.h"
#include "ui/Common.h"

namespace {

const Color3B kPaperColors[] = {{255, 0, 0},     {0, 255, 0},     {0, 0, 255},    {255, 255, 0},
                                {0, 255, 255},   {255, 0, 255},   {255, 255, 255}};

int randomBelow(int modulo) { return static_cast<int>(lrand48() % modulo); }

}  // namespace

RefPtr<PaperDropLayer> PaperDropLayer::create() {
    auto layer = makeRef<PaperDropLayer>();
    // The raw pointer keeps the callback from holding a reference to the layer it is scheduled on.
    layer->schedule([raw = layer.get()](float dt) { raw->paperDrop(dt); }, "paperDrop", 0);
    return layer;
}

void PaperDropLayer::paperDrop(float dt) {
    due_ += dt;
    // The small tolerance lets a frame that rounds just under 1/60 s still drop its piece.
    for (int n = 0; due_ >= kDropInterval - 1e-6f && n < kMaxDropsPerFrame; ++n) {
        due_ -= kDropInterval;
        dropOne();
    }
    // Discards the backlog: a 0.1 s stall is worth 6 pieces, 4 fall, and the remaining 0.033 s is
    // forgotten.
    if (due_ > kDropInterval) due_ = 0;
}

void PaperDropLayer::dropOne() {
    const float seconds = static_cast<float>(randomBelow(8) + 2);
    auto paper = Common::createAnimateSprite("paper", 16, 0.1f);
    paper->setColor(kPaperColors[randomBelow(7)]);
    paper->setScale(2);
    const float x0 = static_cast<float>(randomBelow(400));
    const float y0 = static_cast<float>(550 + randomBelow(10));
    paper->setPosition(Common::ccnp(x0, y0));
    BezierConfig path;
    auto sway = [x0] { return x0 + static_cast<float>(randomBelow(600) - 300); };
    // Drawn into x first because the evaluation order of function arguments is unspecified, which
    // would leave the order of the random draws open.
    float x = sway();
    path.controlPoint1 = Common::ccnp(x, static_cast<float>(250 + randomBelow(100) - 50));
    x = sway();
    path.controlPoint2 = Common::ccnp(x, static_cast<float>(randomBelow(100) - 50));
    x = sway();
    path.endPosition = Common::ccnp(x, static_cast<float>(-200 + randomBelow(100) - 50));
    const float turn = static_cast<float>(randomBelow(1000) + 360);
    paper->runAction(Sequence::create(Spawn::create(BezierTo::create(seconds, path), RotateBy::create(seconds, turn)),
                                      RemoveSelf::create()));
    addChild(paper);
}
