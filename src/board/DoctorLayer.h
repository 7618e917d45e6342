#pragma once

#include <functional>

#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "ui/Gauge.h"

// The enemy above the board as it is seen: its rocket smoke, its body (the attack animation),
// the power it gathers before a shot and its energy gauge, with the ways it moves. The board
// keeps the battle's values and decides when each of these runs.
class DoctorLayer : public Layer {
public:
    static constexpr int kTag = 3;
    static constexpr int kBodyTag = 4;
    static constexpr int kSmokeTag = 5;
    static constexpr int kGatheringTag = 6;
    static constexpr int kGaugeTag = 52;

    static RefPtr<DoctorLayer> create();

    Gauge* gauge() const { return gauge_.get(); }
    Sprite* body() const { return body_.get(); }
    Sprite* gathering() const { return gathering_.get(); }

    // Enters from below the top edge to its place over 3 s.
    void moveUp();
    // Bobs around its height: y follows the bob time.
    void bob(float bobTime);
    // Drifts to x (node units) in 1 s, tilting toward the move, then calls done.
    void drift(float x, std::function<void()> done);
    // Shaken by a hit, then calls done.
    void shake(std::function<void()> done);
    // Flies away when beaten.
    void flyOff();
    // The shot's wind-up: the attack animation, then the gathered power; then shoot.
    void windUp(std::function<void()> shoot);

private:
    void build();

    RefPtr<Sprite> body_;
    RefPtr<Sprite> gathering_;
    RefPtr<Gauge> gauge_;
};
