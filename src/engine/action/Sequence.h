#pragma once

#include <vector>

#include "engine/action/ActionInterval.h"

// Runs actions one after another; an instant action runs in the frame its turn comes. A step
// that passes several actions finishes each of them (their end values, their call-backs) in order.
class Sequence : public ActionInterval {
public:
    static RefPtr<Sequence> create(std::vector<RefPtr<FiniteTimeAction>> actions);
    template <class... A>
    static RefPtr<Sequence> create(A... actions) {
        return create(std::vector<RefPtr<FiniteTimeAction>>{RefPtr<FiniteTimeAction>(actions)...});
    }
    static RefPtr<Sequence> createWithTwoActions(RefPtr<FiniteTimeAction> first, RefPtr<FiniteTimeAction> second) {
        return create(std::vector<RefPtr<FiniteTimeAction>>{std::move(first), std::move(second)});
    }

    explicit Sequence(std::vector<RefPtr<FiniteTimeAction>> actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::vector<double> starts_;
    std::size_t next_ = 0;     // first action not finished
    bool nextStarted_ = false;
};
