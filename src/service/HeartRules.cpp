/*
 * Computes heart stocks from a stored count and countdown start, without a timer. Adding and
 * spending first regenerate up to now, then settle the result, which clamps the count and starts
 * or clears the countdown.
 */
#include "service/HeartRules.h"

#include <algorithm>

HeartStock HeartRules::settled(HeartStock stock, long long now) const {
    stock.heart = std::clamp(stock.heart, 0, maxHeart_);
    if (stock.heart >= rechargeable_) stock.regenStartsAt = 0;
    else if (stock.regenStartsAt <= 0 || startsInFuture(stock, now)) stock.regenStartsAt = now;
    return stock;
}

HeartStock HeartRules::regenerated(HeartStock stock, long long now) const {
    stock = settled(stock, now);
    if (stock.heart >= rechargeable_) return stock;
    // Never a negative count: time running backwards grants nothing and takes nothing.
    long long due = std::max(0LL, now - stock.regenStartsAt) / interval_;
    long long room = rechargeable_ - stock.heart;
    // Reaching the cap drops the remaining time and clears the countdown.
    if (due >= room) return settled({rechargeable_, 0}, now);
    stock.heart += static_cast<int>(due);
    // Moves by whole intervals to keep the remainder: with interval 600, base 1000 and now 2500,
    // two hearts are due and the base becomes 2200, leaving 300 seconds already counted.
    stock.regenStartsAt += due * interval_;
    return stock;
}

HeartStock HeartRules::added(HeartStock stock, int count, long long now) const {
    stock = regenerated(stock, now);
    stock.heart = static_cast<int>(std::min<long long>(static_cast<long long>(stock.heart) + count, maxHeart_));
    return settled(stock, now);
}

HeartStock HeartRules::spent(HeartStock stock, int count, long long now) const {
    stock = regenerated(stock, now);
    stock.heart = std::max(0, stock.heart - count);
    return settled(stock, now);
}

bool HeartRules::startsInFuture(const HeartStock& stock, long long now) const {
    return stock.heart < rechargeable_ && stock.regenStartsAt > now;
}
