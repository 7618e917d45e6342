/*
 * Holds the content dictionary in one static reference and turns its loosely filled entries into
 * definite values. A dictionary comes from loadFile, is installed by setConfig and is then read
 * through table, which the named table readers share. The entry readers take one entry and treat a
 * missing or empty field as not given. Arrays and entries are returned as borrowed pointers, so
 * replacing the dictionary can end the life of those fetched before.
 */
#include "profile/ContentTables.h"

#include <climits>

#include "engine/core/PropertyList.h"
#include "engine/core/String.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/render/Animation.h"

namespace {

constexpr long long kGoldPriceLimit = 1000000;
constexpr int kDefaultColorIndex = 3;

// Built on first use, so it is ready even for code that runs during static initialisation. It
// returns a reference so that setConfig can replace the dictionary in place.
RefPtr<Dictionary>& currentConfig() {
    static RefPtr<Dictionary> config = Dictionary::create();
    return config;
}

// A key counts as given only when it holds a non-empty text.
bool hasText(const Dictionary* entry, const char* key) {
    // A null entry counts as having no text, so the readers below may use the entry without a null
    // test once this returned true. The text "0" is given; an empty text is not.
    return entry && !entry->textForKey(key).empty();
}

const RefPtr<Array>& emptyArray() {
    static const RefPtr<Array> empty = Array::create();
    return empty;
}

} // namespace

RefPtr<Dictionary> ContentTables::loadFile(const std::string& path) {
    RefPtr<Dictionary> config;
    if (FileUtils::isFileExist(path)) config = PropertyList::dictionaryFromFile(path);
    if (!config) {
        Log::error("content file %s is missing or unreadable; the content tables stay empty", path.c_str());
        config = Dictionary::create();
    }
    return config;
}

Dictionary* ContentTables::config() { return currentConfig().get(); }

// Null installs an empty dictionary, which keeps config() usable without a test.
void ContentTables::setConfig(RefPtr<Dictionary> config) {
    currentConfig() = config ? std::move(config) : Dictionary::create();
}

const Array* ContentTables::table(const Dictionary* config, const char* key) {
    if (!config) config = ContentTables::config();
    Array* array = config->arrayForKey(key);
    return array ? array : emptyArray().get();
}

// A misspelt key gives an empty table with no log line, so these names must match the content
// exactly.
const Array* ContentTables::kings(const Dictionary* config) { return table(config, "KCA"); }
const Array* ContentTables::accessories(const Dictionary* config) { return table(config, "accessoryArray"); }
const Array* ContentTables::weapons(const Dictionary* config) { return table(config, "weaponArray"); }
const Array* ContentTables::items(const Dictionary* config) { return table(config, "itemArray"); }
const Array* ContentTables::playPurchases(const Dictionary* config) { return table(config, "playPurchaseArray"); }
const Array* ContentTables::moneyShopPages(const Dictionary* config) { return table(config, "moneyShopValueArray"); }
const Array* ContentTables::assets(const Dictionary* config) { return table(config, "assets"); }

const Dictionary* ContentTables::doctor(const Dictionary* config) {
    static const RefPtr<Dictionary> empty = Dictionary::create();
    Dictionary* entry = table(config, "doctorArray")->dictionaryAtIndex(0);
    return entry ? entry : empty.get();
}

// The limit itself is still gold: 1000000 is 1000000 gold, 1000001 is 1 diamond, and 5250000 is 5
// diamonds, as the division drops the rest.
ContentTables::Price ContentTables::decodePrice(long long priceCode) {
    if (priceCode > kGoldPriceLimit) return {true, priceCode / kGoldPriceLimit};
    return {false, priceCode};
}

ContentTables::Price ContentTables::priceOf(const Dictionary* entry) {
    return decodePrice(entry ? entry->longForKey("price") : 0);
}

// With level 5, a player at 4 is refused and one at 5 accepted. A null accessory has no level and
// so counts as offered.
bool ContentTables::isAccessoryOffered(const Dictionary* accessory, int playerLevel) {
    if (!hasText(accessory, "level")) return true;
    int level = accessory->intForKey("level");
    return level >= 0 && playerLevel >= level;
}

int ContentTables::accessoryColorIndex(const Dictionary* accessory) {
    return hasText(accessory, "colorIndex") ? accessory->intForKey("colorIndex") : kDefaultColorIndex;
}

ContentTables::ItemAnimation ContentTables::itemAnimation(const Dictionary* item) {
    ItemAnimation animation;
    if (hasText(item, "numberOfAni")) {
        int frames = item->intForKey("numberOfAni");
        // A count outside 1 to the limit keeps the default of 9 frames, and the rest of the entry
        // is still read.
        if (frames > 0 && frames <= Animation::kMaxNumberedFrames) animation.frames = frames;
        else Log::warning("content: numberOfAni %d refused; %d frames", frames, animation.frames);
    }
    if (hasText(item, "scale")) animation.scale = item->floatForKey("scale");
    if (hasText(item, "speed")) animation.secondsPerFrame = item->floatForKey("speed");
    return animation;
}

// An itemLevel of 3 is on offer at levels 0, 1 and 2, since buying it sets level 3. A negative one
// means a single step up and applies at levels 0 and 1 only.
bool ContentTables::isPlayOfferAvailable(const Dictionary* offer, int currentLevel) {
    if (!hasText(offer, "itemLevel")) return true;
    int level = offer->intForKey("itemLevel");
    if (level >= 0) return currentLevel < level;
    return currentLevel == 0 || currentLevel == 1;
}

// Doesn't ask whether the offer applies, so call isPlayOfferAvailable first: itemLevel 1 at level
// 3 would give 1. A negative itemLevel turns 1 into 2.
int ContentTables::playOfferResultLevel(const Dictionary* offer, int currentLevel) {
    if (!hasText(offer, "itemLevel")) return currentLevel;
    int level = offer->intForKey("itemLevel");
    // The level comes from the profile the service sent: the next one never wraps around.
    return level >= 0 ? level : currentLevel + (currentLevel < INT_MAX ? 1 : 0);
}

const Array* ContentTables::moneyShopButtonNames(const Dictionary* page) {
    if (!page) return emptyArray().get();
    // Only a missing array falls through to the next name; one that is present but empty is
    // returned as it is.
    if (Array* names = page->arrayForKey("androidFileNameArray")) return names;
    if (Array* names = page->arrayForKey("fileNameArray")) return names;
    return emptyArray().get();
}
