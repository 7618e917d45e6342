#pragma once

#include "engine/action/ActionInterval.h"
#include "engine/render/Animation.h"
#include "engine/render/SpriteFrame.h"

class Sprite;

// Shows an animation's frames on a sprite, each for the animation's delay, as many passes as
// its loops (0: until stopped). At its end it leaves the last frame, or puts back the frame the
// sprite had before when the animation asks to restore it. On other nodes it does nothing.
class Animate : public ActionInterval {
public:
    static RefPtr<Animate> create(RefPtr<Animation> animation);
    explicit Animate(RefPtr<Animation> animation);

    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;
    void update(float t) override;
    Animation* getAnimation() const { return animation_.get(); }

private:
    bool forever() const { return animation_->loops() == 0; }
    void show(std::size_t index);

    RefPtr<Animation> animation_;
    Sprite* sprite_ = nullptr;
    RefPtr<SpriteFrame> original_;
    std::size_t shown_ = static_cast<std::size_t>(-1);
    double cycle_ = 0;  // time into the current pass, when playing forever
};
