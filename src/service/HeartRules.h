#pragma once

// Hearts on the service side. The base is the start of the running regeneration countdown,
// 0 while the stock is at or above the regenerating cap.
struct HeartStock {
    int heart = 0;
    long long regenStartsAt = 0;
    bool operator==(const HeartStock&) const = default;
};

class HeartRules {
public:
    HeartRules(int maxHeart, int rechargeableHeart, int regenInterval)
        : maxHeart_(maxHeart), rechargeable_(rechargeableHeart), interval_(regenInterval > 0 ? regenInterval : 1) {}

    // The hearts regenerated up to now, the base moved one interval per heart.
    HeartStock regenerated(HeartStock stock, long long now) const;
    // Hearts added (gifts, messages, purchases), capped at the ceiling.
    HeartStock added(HeartStock stock, int count, long long now) const;
    // Hearts spent; the caller has checked there are enough.
    HeartStock spent(HeartStock stock, int count, long long now) const;
    // A running countdown based later than now (stored by a clock that ran ahead, or before the
    // system clock was set back). Every rule above counts it from now instead.
    bool startsInFuture(const HeartStock& stock, long long now) const;

private:
    HeartStock settled(HeartStock stock, long long now) const;

    int maxHeart_;
    int rechargeable_;
    int interval_;
};
