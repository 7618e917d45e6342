#include "service/ProfileTransition.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "board/BoardRules.h"
#include "engine/core/Array.h"
#include "profile/ContentTables.h"
#include "profile/ProfileDefaults.h"

EconomyGrants& EconomyGrants::operator+=(const EconomyGrants& other) {
    gold += other.gold;
    dia += other.dia;
    gift += other.gift;
    hearts += other.hearts;
    return *this;
}

namespace {

using Verdict = ProfileTransition::Verdict;

// Amounts far beyond any honest profile, so that sums of forged texts never overflow.
constexpr long long kMaxAmount = 1000000000000LL;
constexpr int kMaxItemLevel = 2;
// A pack's amounts are kept small enough that a price times an amount fits.
constexpr long long kMaxPack = 1000000;

long long amount(long long value) { return std::clamp(value, -kMaxAmount, kMaxAmount); }
long long amountOf(const Dictionary& profile, const char* key) { return amount(profile.longForKey(key)); }
long long ceilDiv(long long a, long long b) { return (a + b - 1) / b; }

// What the new ownership costs, and the first field that made each currency's cost (named when
// the money is short).
struct Cost {
    long long gold = 0;
    long long dia = 0;
    std::string goldField = "gold";
    std::string diaField = "dia";
    void add(ContentTables::Price price, const char* field) {
        long long& sum = price.inDiamonds ? dia : gold;
        std::string& named = price.inDiamonds ? diaField : goldField;
        if (price.amount > 0 && sum == 0) named = field;
        sum += amount(std::max(0LL, price.amount));
    }
};

Verdict refused(std::string field, std::string reason) { return {false, std::move(field), std::move(reason)}; }

bool ownedText(const Array* list, std::size_t i) { return list && std::atoi(list->textAtIndex(i).c_str()) != 0; }
bool ownedKing(const Array* list, std::size_t i) {
    const Dictionary* entry = list ? list->dictionaryAtIndex(i) : nullptr;
    return entry && entry->intForKey("A") != 0;
}

// New ownership of one table's entries ("1" texts, or dictionaries with "A" for kings).
void priceOwnership(const Dictionary* before, const Dictionary& after, const char* key, const Array* table,
                    bool kings, Cost& cost) {
    const Array* old = before->arrayForKey(key);
    const Array* now = after.arrayForKey(key);
    if (!now) return;
    for (std::size_t i = 0; i < now->count(); ++i) {
        bool had = kings ? ownedKing(old, i) : ownedText(old, i);
        bool has = kings ? ownedKing(now, i) : ownedText(now, i);
        const Dictionary* entry = table->dictionaryAtIndex(i);
        // Kings are sold for diamonds, their price a plain number; the wardrobe's is a price code.
        if (has && !had)
            cost.add(kings ? ContentTables::Price{true, entry ? entry->longForKey("price") : 0} : ContentTables::priceOf(entry),
                     key);
    }
}

// Unlocks and upgrade levels of the play items, in diamonds. An item that cannot be unlocked,
// or a level no upgrade sells, is owned without payment: the field is named.
std::optional<Verdict> priceItems(const Dictionary* before, const Dictionary& after, const Array* items, Cost& cost) {
    const Array* old = before->arrayForKey("itemStatusArray");
    const Array* now = after.arrayForKey("itemStatusArray");
    if (!now) return {};
    for (std::size_t i = 0; i < now->count(); ++i) {
        const Dictionary* was = old ? old->dictionaryAtIndex(i) : nullptr;
        const Dictionary* is = now->dictionaryAtIndex(i);
        const Dictionary* item = items->dictionaryAtIndex(i);
        if (!is) continue;
        if (is->intForKey("isPurchased") != 0 && !(was && was->intForKey("isPurchased") != 0)) {
            long long price = item ? item->longForKey("unlockPrice") : -1;
            if (price < 0) return refused("itemStatusArray", "an item that cannot be unlocked is unlocked");
            cost.add({true, price}, "itemStatusArray");
        }
        int from = was ? std::max(0, was->intForKey("itemLevel")) : 0;
        int to = is->intForKey("itemLevel");
        if (to <= from) continue;
        if (to > kMaxItemLevel || !item) return refused("itemStatusArray", "an item level no upgrade sells");
        for (int level = from + 1; level <= to; ++level)
            cost.add({true, item->longForKey("upgrade" + std::to_string(level) + "price")}, "itemStatusArray");
    }
    return {};
}

// One money shop pack: `got` of a good for `lost` of a currency. No pack: got 0.
struct Rate {
    long long got = 0;
    long long lost = 1;
};

// The money shop's best rate of one exchange.
Rate bestRate(const Dictionary& config, const char* got, const char* lost) {
    Rate best;
    const Array* pages = ContentTables::moneyShopPages(&config);
    for (std::size_t p = 0; p < pages->count(); ++p) {
        const Dictionary* page = pages->dictionaryAtIndex(p);
        if (!page || page->textForKey("gotKey") != got || page->textForKey("losedKey") != lost) continue;
        const Array* gots = page->arrayForKey("gotValueArray");
        const Array* losts = page->arrayForKey("losedValueArray");
        if (!gots || !losts) continue;
        for (std::size_t i = 0; i < std::min(gots->count(), losts->count()); ++i) {
            Rate pack{std::min<long long>(kMaxPack, gots->intAtIndex(i)), std::min<long long>(kMaxPack, losts->intAtIndex(i))};
            if (pack.got > 0 && pack.lost > 0 && pack.got * best.lost > best.got * pack.lost) best = pack;
        }
    }
    return best;
}

// What paying `needed` of a good costs at a rate, or -1 when it cannot be bought.
long long exchangeCost(long long needed, Rate rate) {
    if (needed <= 0) return 0;
    if (rate.got <= 0) return -1;
    return ceilDiv(needed * rate.lost, rate.got);
}

// What `next` owns more of than `stored` (a new profile's defaults when there is none, kept in
// `defaults`): every table's goods priced into `cost`; a refusal for goods no one can buy.
std::optional<Verdict> priceGoods(const Dictionary*& stored, RefPtr<Dictionary>& defaults, const Dictionary& next,
                                  const Dictionary& config, Cost& cost) {
    if (!stored || stored->empty()) {
        defaults = ProfileDefaults::privateDic();
        stored = defaults.get();
    }
    priceOwnership(stored, next, "KSA", ContentTables::kings(&config), true, cost);
    priceOwnership(stored, next, "PAA", ContentTables::accessories(&config), false, cost);
    priceOwnership(stored, next, "PWA", ContentTables::weapons(&config), false, cost);
    return priceItems(stored, next, ContentTables::items(&config), cost);
}

} // namespace

long long ProfileTransition::diamondsOfPack(const Dictionary& config, int pack) {
    const Array* pages = ContentTables::moneyShopPages(&config);
    for (std::size_t p = 0; p < pages->count(); ++p) {
        const Dictionary* page = pages->dictionaryAtIndex(p);
        if (!page || page->textForKey("gotKey") != "dia" || !page->textForKey("losedKey").empty()) continue;
        const Array* gots = page->arrayForKey("gotValueArray");
        return gots && pack >= 0 ? std::max(0, gots->intAtIndex(static_cast<std::size_t>(pack))) : 0;
    }
    return 0;
}

long long ProfileTransition::maxGameHoney(long long score, int maxHoneyMultiple) {
    // The result carries no combo: a combo mission may have been met; a score mission only at its score.
    long long best = 0;
    for (int mission = 0; mission < BoardRules::kMissionCount; ++mission) {
        long long full = BoardRules::missionFullReward(mission);
        bool mayBeMet = BoardRules::missionMet(mission, INT32_MAX, score);
        best = std::max(best, mayBeMet ? full : static_cast<long long>(static_cast<float>(full) * 0.4f));
    }
    return best * std::max(1, maxHoneyMultiple);
}

Verdict ProfileTransition::ownsNoMore(const Dictionary* stored, const Dictionary& claimed, const Dictionary& config) {
    RefPtr<Dictionary> defaults;
    Cost cost;
    if (std::optional<Verdict> refusal = priceGoods(stored, defaults, claimed, config, cost)) return *refusal;
    if (cost.dia > 0) return refused(cost.diaField, "goods the account does not own");
    if (cost.gold > 0) return refused(cost.goldField, "goods the account does not own");
    return {};
}

Verdict ProfileTransition::check(const Dictionary* stored, const Dictionary& next, const Dictionary& config,
                                 const EconomyGrants& grants, long long heartsAdded) {
    RefPtr<Dictionary> defaults;
    Cost cost;
    if (std::optional<Verdict> refusal = priceGoods(stored, defaults, next, config, cost)) return *refusal;

    // What each currency holds beyond what the account had, was granted and paid: covered by
    // exchanges or refused.
    long long goldNeed = amountOf(next, "gold") + cost.gold - amountOf(*stored, "gold") - amount(grants.gold);
    long long diaNeed = amountOf(next, "dia") + cost.dia - amountOf(*stored, "dia") - amount(grants.dia);
    long long giftSpare = amountOf(*stored, "gift") + amount(grants.gift) - amountOf(next, "gift");
    long long heartNeed = amount(heartsAdded) - amount(grants.hearts);
    if (giftSpare < 0) return refused("gift", "more gift points than were earned");

    // Gift boxes first: each opened box is one prize.
    long long boxes = giftSpare / kGiftBoxPoints;
    auto open = [&](long long& need, long long prize) {
        long long used = std::min(boxes, need > 0 ? ceilDiv(need, prize) : 0);
        need -= used * prize;
        boxes -= used;
    };
    open(heartNeed, kGiftBoxHearts);
    open(diaNeed, kGiftBoxDiamonds);
    open(goldNeed, kGiftBoxGold);

    long long goldFromDia = exchangeCost(goldNeed, bestRate(config, "gold", "dia"));
    if (goldFromDia < 0) return refused("gold", "more honey than was earned");
    Rate heartsForDia = bestRate(config, "heart", "dia"), heartsForGold = bestRate(config, "heart", "gold");
    long long heartsFromDia = 0;
    if (heartNeed > 0) {
        if (heartsForDia.got <= 0 && heartsForGold.got <= 0) return refused("hearts", "hearts no known cause gives");
        long long goldPrice = exchangeCost(heartNeed, heartsForGold);
        // Paid in honey when honey buys hearts and the honey is there, else in diamonds.
        if (goldPrice >= 0 && goldNeed + goldPrice <= 0) goldNeed += goldPrice;
        else if (heartsForDia.got > 0) heartsFromDia = exchangeCost(heartNeed, heartsForDia);
        else return refused("hearts", "hearts bought with honey that is not there");
    }
    // Short of money: the goods that cost it when the money itself did not grow, else the money.
    auto shortOf = [&](const std::string& field, long long paid) { return paid > 0 ? field : std::string(); };
    std::string goldGoods = shortOf(cost.goldField, cost.gold), diaGoods = shortOf(cost.diaField, cost.dia);
    bool goldGrew = amountOf(next, "gold") > amountOf(*stored, "gold") + amount(grants.gold);
    bool diaGrew = amountOf(next, "dia") > amountOf(*stored, "dia") + amount(grants.dia);
    if (goldNeed > 0 && diaNeed + goldFromDia > 0)
        return refused(goldGrew || goldGoods.empty() ? "gold" : goldGoods, "more honey than was earned or bought");
    if (diaNeed + goldFromDia + heartsFromDia > 0) {
        if (diaNeed > 0) return refused(diaGrew || diaGoods.empty() ? "dia" : diaGoods, "more diamonds than were bought or granted");
        return refused("hearts", "hearts bought with diamonds that are not there");
    }
    return {};
}
