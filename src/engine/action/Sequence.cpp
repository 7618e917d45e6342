/*
 * Plays its children in order on one clock: progress becomes seconds, which are compared with
 * start offsets fixed at construction. next_ moves forward during a run and startWithTarget
 * rewinds it. A child is started when its turn comes, so it sees the node as the earlier ones left
 * it.
 */
#include "engine/action/Sequence.h"

#include <algorithm>

namespace {
float totalDuration(const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    float total = 0;
    for (const auto& a : actions) total += a->getDuration();
    return total;
}
}

RefPtr<Sequence> Sequence::create(std::vector<RefPtr<FiniteTimeAction>> actions) {
    // Nulls go first, because the constructor and update dereference each entry.
    actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
    return makeRef<Sequence>(std::move(actions));
}

Sequence::Sequence(std::vector<RefPtr<FiniteTimeAction>> actions)
    : ActionInterval(totalDuration(actions)), actions_(std::move(actions)) {
    double start = 0;
    for (const auto& a : actions_) {
        starts_.push_back(start);
        start += a->getDuration();
    }
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    next_ = 0;
    nextStarted_ = false;
}

void Sequence::stop() {
    if (next_ < actions_.size() && nextStarted_) actions_[next_]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t) {
    Node* target = target_;
    double now = t >= 1 ? getDuration() : std::max(0.0, static_cast<double>(t) * getDuration());
    while (next_ < actions_.size()) {
        FiniteTimeAction& action = *actions_[next_];
        double start = starts_[next_], length = action.getDuration();
        if (now + kTimeSlack < start) break;
        RefPtr<FiniteTimeAction> keep(&action);
        if (!nextStarted_) {
            action.startWithTarget(target);
            nextStarted_ = true;
        }
        bool finished = t >= 1 || now + kTimeSlack >= start + length;
        // With lengths 1 and 2, t = 0.5 is 1.5 s: the first child gets 1 and stops, the second
        // gets 0.25. A child of no length gets 1, which also avoids dividing by zero.
        action.update(finished || length <= 0 ? 1.0f : static_cast<float>((now - start) / length));
        if (!finished) break;
        action.stop();
        ++next_;
        nextStarted_ = false;
    }
}
