#pragma once

#include <string>

#include "engine/core/Dictionary.h"

// What the service itself granted an account since its last accepted upload: money it confirmed
// (store purchases, rewards, a game's honey) and hearts a known cause allows.
struct EconomyGrants {
    long long gold = 0;
    long long dia = 0;
    long long gift = 0;
    long long hearts = 0;
    EconomyGrants& operator+=(const EconomyGrants& other);
    bool operator==(const EconomyGrants&) const = default;
};

// A profile upload judged as a move from the stored private data to the new one. Whatever the
// new data owns more of (kings, accessories, weapons, unlocked items, item levels) is priced from
// the content tables; the money it holds may not exceed the stored money plus the grants, minus
// those prices. The game's own exchanges are allowed at their best rates: the money shop's packs
// (diamonds or honey for honey or hearts) and the gift box (gift points for a prize). Spending is
// always allowed; creating value is not.
class ProfileTransition {
public:
    static constexpr long long kGiftBoxPoints = 150;
    // The richest prize of each kind one gift box gives.
    static constexpr long long kGiftBoxGold = 6000;
    static constexpr long long kGiftBoxDiamonds = 5;
    static constexpr long long kGiftBoxHearts = 5;

    struct Verdict {
        bool accepted = true;
        std::string field;   // the private-data field (or "hearts") that holds value nobody paid for
        std::string reason;
    };

    // stored: the private data kept now, null or empty for an account that never uploaded (a new
    // profile's defaults). heartsAdded: the hearts the same request asks for.
    // The diamonds a store pack gives (the money shop's diamond page), 0 for no such pack.
    static long long diamondsOfPack(const Dictionary& config, int pack);
    // The most honey one game can pay: the richest mission reward (its 40 % when unmet) times the
    // largest honey event.
    static long long maxGameHoney(long long score, int maxHoneyMultiple);

    static Verdict check(const Dictionary* stored, const Dictionary& next, const Dictionary& config,
                         const EconomyGrants& grants, long long heartsAdded = 0);
    // Whether `claimed` owns no goods (kings, accessories, weapons, unlocked items, item levels)
    // that `stored` does not; money is not looked at. For a profile a game says it was played with.
    static Verdict ownsNoMore(const Dictionary* stored, const Dictionary& claimed, const Dictionary& config);
};
