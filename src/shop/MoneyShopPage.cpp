/*
 * Turns one entry of the shop content into a title, two currency keys and packs. ofType picks the
 * entry, and pack looks the arrays up afresh on each call; with a null entry the texts are empty
 * and no index has a pack.
 */
#include "shop/MoneyShopPage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Array.h"
#include "engine/core/String.h"
#include "engine/platform/Log.h"
#include "profile/ContentTables.h"

namespace {

// A content number rounded to the nearest integer, kept inside int (an amount beyond it is not a
// price anyone can pay, and a NaN reads as 0).
int roundedNumber(const String* text) {
    const double value = text ? text->doubleValue() : 0;
    const double limit = std::numeric_limits<int>::max();
    // Halves round away from zero, so 2.5 gives 3. The clamp comes first, so 1e12 becomes
    // 2147483647 before the cast.
    return static_cast<int>(std::lround(std::clamp(value, -limit, limit)));
}

} // namespace

MoneyShopPage MoneyShopPage::ofType(int type) {
    // The lookup runs before the range test, so a negative type is raised to 0; cast as it is, it
    // would become a huge index.
    Dictionary* entry = ContentTables::moneyShopPages()->dictionaryAtIndex(static_cast<std::size_t>(std::max(type, 0)));
    if (type < kGold || type > kDiamond || !entry) {
        Log::error("money shop: the content has no page %d", type);
        entry = nullptr;
    }
    return MoneyShopPage(RefPtr<Dictionary>(entry), type);
}

MoneyShopPage::MoneyShopPage(RefPtr<Dictionary> entry, int type) : entry_(std::move(entry)), type_(type) {}

std::string MoneyShopPage::title() const { return entry_ ? entry_->textForKey("title") : ""; }
std::string MoneyShopPage::gotKey() const { return entry_ ? entry_->textForKey("gotKey") : ""; }
std::string MoneyShopPage::losedKey() const { return entry_ ? entry_->textForKey("losedKey") : ""; }

std::optional<MoneyShopPage::Pack> MoneyShopPage::pack(int index) const {
    if (!entry_ || index < 0 || index >= kPackCount) return std::nullopt;
    const auto at = static_cast<std::size_t>(index);
    const Array* stems = ContentTables::moneyShopButtonNames(entry_.get());
    const Array* got = entry_->arrayForKey("gotValueArray");
    const Array* lost = entry_->arrayForKey("losedValueArray");
    // The arrays may differ in length: with five buttons but four prices, index 4 has no pack.
    if (at >= stems->count() || !got || at >= got->count() || !lost || at >= lost->count()) return std::nullopt;
    return Pack{stems->textAtIndex(at), roundedNumber(got->stringAtIndex(at)), roundedNumber(lost->stringAtIndex(at))};
}
