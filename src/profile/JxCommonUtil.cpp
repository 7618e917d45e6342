/*
 * Gives the rest of the game one place to read and change the player's profile, money, hearts,
 * wardrobe and service calls. State lives outside it, in the user, settings and message singletons
 * and in the bridge, so calls look up the current dictionaries instead of caching them. Reads fall
 * back to 0, false, null or a default picture when the profile is absent, while profile writes are
 * skipped with a log line. Content entries and kings count from 0, but worn and carried items are
 * stored as entry + 1 so that 0 can mean an empty slot. Profile uploads turn the dictionaries into
 * text, hand it to the bridge and then save the same text for heart resends.
 */
#include "profile/JxCommonUtil.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "bridge/GameFriends.h"
#include "bridge/GameInfo.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoGameMessages.h"
#include "bridge/KakaoNativeExtension.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"
#include "profile/ContentTables.h"
#include "profile/LocalTime.h"
#include "profile/PublicDataString.h"
#include "ui/Common.h"

namespace {

// Borrowed from the singleton's RefPtr and null while no profile is held. Fetch it again for each
// use, since a pointer kept across a profile change could outlive its dictionary.
Dictionary* ownPublic() { return GameUserInfo::getInstance().publicDic.get(); }
Dictionary* ownPrivate() { return GameUserInfo::getInstance().privateDic.get(); }

// Entry `index` of a table; null outside it (negative included).
Dictionary* entryAt(const Array* table, int index) {
    // The sign test must come before the cast, because -1 as size_t is the largest index there is.
    // wornEntry counts on this: an empty slot reaches here as -1.
    if (!table || index < 0) return nullptr;
    return table->dictionaryAtIndex(static_cast<std::size_t>(index));
}

// A missing entry and a stored 0 look the same to the caller, which suits the power sums: what is
// not there adds nothing.
int entryInt(const Array* table, int index, const char* key) {
    const Dictionary* entry = entryAt(table, index);
    return entry ? entry->intForKey(key) : 0;
}

std::string entryText(const Array* table, int index, const char* key) {
    const Dictionary* entry = entryAt(table, index);
    return entry ? entry->textForKey(key) : std::string();
}

// What accessories and weapons share: a content table, the private array of purchases and the
// public dictionary of what is worn or carried.
struct Wardrobe {
    // The argument is always written out as nullptr at the calls, because a function pointer does
    // not carry the default argument that lets ContentTables::weapons() be called bare.
    const Array* (*content)(const Dictionary*);
    // Key of a private array with one text per content entry, "1" for bought and "0" as padding.
    const char* purchasedKey;
    // Key of a public dictionary that maps a slot to the worn number, which is the content entry
    // plus 1.
    const char* wornKey;
};
const Wardrobe kAccessories{ContentTables::accessories, "PAA", "AD"};
const Wardrobe kWeapons{ContentTables::weapons, "PWA", "PD"};

Dictionary* wornDic(const Dictionary* publicDic, const Wardrobe& wardrobe) {
    return publicDic ? publicDic->dictionaryForKey(wardrobe.wornKey) : nullptr;
}

// Gives 0 for a missing profile, a missing dictionary and an empty slot alike, so callers need
// only one test for "nothing worn".
int wornNumber(const Dictionary* publicDic, const Wardrobe& wardrobe, const std::string& slot) {
    const Dictionary* worn = wornDic(publicDic, wardrobe);
    return worn ? worn->intForKey(slot) : 0;
}

Array* purchases(const Wardrobe& wardrobe) {
    const Dictionary* dic = ownPrivate();
    return dic ? dic->arrayForKey(wardrobe.purchasedKey) : nullptr;
}

// Only the exact text "1" counts as bought. A negative entry is refused before the cast, so
// ownedWornEntry may pass the -1 of an empty slot.
bool isPurchased(const Wardrobe& wardrobe, int entry) {
    const Array* bought = purchases(wardrobe);
    return bought && entry >= 0 && bought->textAtIndex(static_cast<std::size_t>(entry)) == "1";
}

// The item's category doubles as its slot name. Entry 4 of category "WC" is worn when the
// dictionary holds 5 under "WC". Ownership plays no part, so an item being tried on counts as
// worn.
bool isWorn(const Wardrobe& wardrobe, int entry) {
    const Dictionary* item = entryAt(wardrobe.content(nullptr), entry);
    return item && wornNumber(ownPublic(), wardrobe, item->textForKey("category")) == entry + 1;
}

// Sets element `index` of a profile array, first padding it with copies of `filler` up to there,
// so a purchase of content newer than the profile is kept.
template <typename MakeFiller>
void setGrowing(Array* array, std::size_t index, RefPtr<Ref> value, MakeFiller filler) {
    while (array->count() <= index) array->addObject(filler());
    // The loop leaves count above index, so the element to replace exists. With 3 elements and
    // index 5, three fillers raise the count to 6 and the last of them is replaced here.
    array->replaceObjectAtIndex(index, std::move(value));
}

// Records ownership only; the price is taken separately through payPrice. False means nothing was
// changed.
bool purchase(const Wardrobe& wardrobe, int entry) {
    Array* bought = purchases(wardrobe);
    // The entry must exist in the content before setGrowing runs; otherwise a negative or far too
    // large entry would be cast to an index and pad the array up to it.
    if (!bought || !entryAt(wardrobe.content(nullptr), entry)) {
        Log::warning("cannot record the purchase of %s entry %d", wardrobe.purchasedKey, entry);
        return false;
    }
    setGrowing(bought, static_cast<std::size_t>(entry), String::create("1"), [] { return String::create("0"); });
    return true;
}

// Ownership is not checked, which is what makes trying on possible; readers that care go through
// ownedWornEntry. The number is entry + 1, and 0 empties the slot.
void setWorn(const Wardrobe& wardrobe, const std::string& slot, int number) {
    Dictionary* dic = ownPublic();
    if (!dic) {
        Log::warning("no public profile to wear %s %d in", slot.c_str(), number);
        return;
    }
    Dictionary* worn = wornDic(dic, wardrobe);
    if (!worn) {
        auto created = Dictionary::create();
        worn = created.get();
        // The raw pointer in worn is used after created has gone out of scope, so it relies on the
        // reference the public profile takes here.
        dic->setObject(created, wardrobe.wornKey);
    }
    worn->setInt(slot, number);
}

// The content entry worn in the slot; null when nothing (or something unknown) is worn there.
const Dictionary* wornEntry(const Dictionary* publicDic, const Wardrobe& wardrobe, const std::string& slot) {
    // Turns the stored number back into a content entry: 5 gives entry 4, and 0 gives -1, which
    // entryAt answers with null.
    return entryAt(wardrobe.content(nullptr), wornNumber(publicDic, wardrobe, slot) - 1);
}

// The own worn entry, only when it is owned (a try-on does not count).
const Dictionary* ownedWornEntry(const Wardrobe& wardrobe, const std::string& slot) {
    int entry = wornNumber(ownPublic(), wardrobe, slot) - 1;
    return isPurchased(wardrobe, entry) ? entryAt(wardrobe.content(nullptr), entry) : nullptr;
}

// Joins prefix, item picture and king name, because each item is drawn once per king: prefix
// "wear", picture "hat" and king "k1" give "wear_hat_k1.png". An empty slot uses "wear_null.png"
// whatever the prefix.
std::string wearPicture(const char* prefix, const Dictionary* accessory, const std::string& kingName) {
    if (!accessory) return "wear_null.png";
    return std::string(prefix) + "_" + accessory->textForKey("imageName") + "_" + kingName + ".png";
}

// The fallback is the caller's choice: the own slot shows the empty picture, while a picture made
// from a public profile shows the stone axe.
std::string displayPicture(const Dictionary* weapon, const char* fallback) {
    return weapon ? weapon->textForKey("imageName") + "_on_display.png" : fallback;
}

RefPtr<SpriteFrame> frameNamed(const std::string& name) {
    return SpriteFrameCache::getInstance().spriteFrameOrPlaceholder(name);
}

// Highest entry of a table by an integer key; 0 when every value is 0 or below (or no entries).
int highest(const Array* table, const char* key) {
    int best = 0;
    for (std::size_t i = 0; i < table->count(); ++i) best = std::max(best, entryInt(table, static_cast<int>(i), key));
    return best;
}

// Takes the last row of the table as the strongest king, so the content must list kings in rising
// order. An empty table gives index -1 and therefore 0.
int lastKingPower(const char* key) {
    const Array* kings = ContentTables::kings();
    return entryInt(kings, static_cast<int>(kings->count()) - 1, key);
}

GameUserInfo& user() { return GameUserInfo::getInstance(); }
const GameInfo& settings() { return GameInfo::getInstance(); }
KakaoNativeExtension& bridge() { return KakaoNativeExtension::getInstance(); }

// Both numbers are always passed; a pattern with one placeholder simply ignores the second.
// snprintf cuts longer results to 63 bytes and still ends the text, so patterns should stay short.
std::string format(const char* pattern, long long a, long long b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

int privateInt(const std::string& key) {
    const Dictionary* dic = ownPrivate();
    return dic ? dic->intForKey(key) : 0;
}

// The one rule of every money change: the stored result stays within 0 .. INT_MAX.
void addFloored(const std::string& key, long long n) {
    Dictionary* dic = ownPrivate();
    if (!dic) {
        Log::warning("no private profile to change %s in", key.c_str());
        return;
    }
    // n is 64 bits wide, so the sum cannot wrap before it is clamped. A balance of 100 changed by
    // -150 becomes 0, and 2147483000 plus 1000 becomes 2147483647.
    dic->setInt(key, std::clamp(dic->intForKey(key) + n, 0LL, static_cast<long long>(INT_MAX)));
}

// ---- uploads ----

std::optional<std::string> privateText() {
    const Dictionary* dic = ownPrivate();
    if (!dic) return std::nullopt;
    return JsonDictionaryConverter::toJson(dic);
}

// The public half goes out in the PublicDataString format, not as JSON like the private half. Null
// means there is no profile, which the uploads keep apart from an empty text.
std::optional<std::string> publicText() {
    const Dictionary* dic = ownPublic();
    if (!dic) return std::nullopt;
    return JxCommonUtil::makePublicStr(dic);
}

// Handed to err when an upload is refused locally, so callers handle it in the same callback as a
// failure from the service.
constexpr const char* kNoProfileStatus = "-1";
constexpr const char* kNoProfileMessage = "profile not loaded";

// Uploads need the profile the service gave; without one nothing is sent.
bool refusedWithoutProfile(bool present) {
    // Returns the opposite of its argument: true means refused, and the caller must then report
    // the error and stop.
    if (!present) Log::error("no profile loaded; nothing uploaded");
    return !present;
}

void logPublicText(const std::string& text) { Log::info("length = %ld,%s ", static_cast<long>(text.size()), text.c_str()); }

// A heart request resent after a heart reload carries the texts saved with it. Every upload
// leaves its texts there, so no resend sends an older profile than the last upload did.
void keepLatestTexts(const std::optional<std::string>& publicData, const std::optional<std::string>& privateData) {
    // Only the half that was uploaded is replaced. The other keeps its earlier text, so a
    // private-only upload does not wipe the public text saved before it.
    if (privateData) bridge().retryPrivateData = bridge().retryUserPrivateData = *privateData;
    if (publicData) bridge().retryPublicData = bridge().retryUserPublicData = *publicData;
}

// Counts a heart-carrying upload until its answer (after any heart recovery) reaches the caller.
struct TrackedCallbacks {
    KakaoTaggedCallback ok;
    KakaoTaggedErrorCallback err;
};

TrackedCallbacks trackHeartUpload(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err) {
    // Raised before the request goes out and lowered by whichever callback answers. Call this only
    // when the upload is certain to be sent, since a count without an answer would hold back
    // requestHeartReload for good.
    ++user().heartUploadsInFlight;
    auto answered = [] { user().heartUploadsInFlight = std::max(0, user().heartUploadsInFlight - 1); };
    return {[ok = std::move(ok), answered](int tag) {
                // The count drops before the caller's callback runs, so code in it no longer sees
                // this upload as pending. The wrapper is there even when the caller passed no
                // callback, so the count still falls.
                answered();
                if (ok) ok(tag);
            },
            [err = std::move(err), answered](const std::string& status, const std::string& message, int tag) {
                answered();
                if (err) err(status, message, tag);
            }};
}

// The countdown found the stock below full without a time base: ask the service once, unless an
// upload's heart recovery may be waiting for the same answer slot.
void requestHeartReload() {
    GameUserInfo& info = user();
    // An upload in flight returns without setting the flag, so a later countdown call tries again.
    // Once the flag is set, further calls return here and the countdown does not send a request
    // each time it is drawn.
    if (info.heartReloadRequested || info.heartUploadsInFlight > 0) return;
    info.heartReloadRequested = true;
    Log::info("hearts below the stock without a time base; reloading the heart info");
    bridge().loadHeartInfo({}, {}, 0);
}

} // namespace

// ---- Profile formats ----

int JxCommonUtil::getDefaultWearColorIndex() {
    // Gives the worn number, not the entry, of the first "WC" accessory: found at i = 7 it returns
    // 8. With no such accessory it returns 0, the number of an empty slot.
    const Array* accessories = ContentTables::accessories();
    for (std::size_t i = 0; i < accessories->count(); ++i) {
        const Dictionary* accessory = accessories->dictionaryAtIndex(i);
        if (accessory && accessory->textForKey("category") == "WC") return static_cast<int>(i) + 1;
    }
    return 0;
}

// The default colour number goes along with the text so that the parser has a valid "WC" value at
// hand from the current content.
RefPtr<Dictionary> JxCommonUtil::makePublicDic(const std::string& text) {
    return PublicDataString::parse(text, getDefaultWearColorIndex());
}

std::string JxCommonUtil::makePublicStr(const Dictionary* publicDic) { return PublicDataString::format(publicDic); }

// Any value but 0 means first play. Without a profile the answer is false, so nothing meant for
// new players starts before the profile is there.
bool JxCommonUtil::isFirstPlay() {
    const Dictionary* dic = GameUserInfo::getInstance().privateDic.get();
    return dic && dic->intForKey("first") != 0;
}

void JxCommonUtil::resetFirstPlay() {
    if (Dictionary* dic = GameUserInfo::getInstance().privateDic.get()) dic->setText("first", "0");
}

Array* JxCommonUtil::getItemStatusArray() {
    const Dictionary* dic = GameUserInfo::getInstance().privateDic.get();
    return dic ? dic->arrayForKey("itemStatusArray") : nullptr;
}

// Level 0 stands for a missing profile, a missing item and a negative index as well as for a
// stored 0.
int JxCommonUtil::getItemLevel(int index) {
    const Array* items = getItemStatusArray();
    const Dictionary* item = items && index >= 0 ? items->dictionaryAtIndex(static_cast<std::size_t>(index)) : nullptr;
    return item ? item->intForKey("itemLevel") : 0;
}

String* JxCommonUtil::getStatusMessage() {
    const Dictionary* dic = GameUserInfo::getInstance().publicDic.get();
    return dic ? dic->stringForKey("st_msg") : nullptr;
}

void JxCommonUtil::setStatusMessage(const std::string& text) {
    Dictionary* dic = GameUserInfo::getInstance().publicDic.get();
    if (!dic) {
        Log::warning("no public profile to hold the status message");
        return;
    }
    // What is stored is the result of storableStatusMessage, which need not equal the text passed
    // in; read it back with getStatusMessage to show what was kept.
    dic->setText("st_msg", PublicDataString::storableStatusMessage(text));
}

// ---- The service clock ----

long long JxCommonUtil::getTimeInterval(long long t) { return user().getAdjustedTime() - t; }

// Puts both times of day on today's date and compares them with now, both ends included. The start
// must therefore not be later than the end: a window from 22 to 2 o'clock is false at every hour.
bool JxCommonUtil::nowIsBetween(const std::string& startTime, const std::string& endTime) {
    long long now = user().getAdjustedTime();
    std::tm today = LocalTime::fields(now);
    char date[32];
    // The tm fields count years from 1900 and months from 0, hence the additions. The closing
    // space separates the date from the time of day appended below.
    std::snprintf(date, sizeof date, "%02d-%02d-%02d ", today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
    std::optional<long long> start = LocalTime::parseStandard(date + startTime);
    std::optional<long long> end = LocalTime::parseStandard(date + endTime);
    if (!start || !end) {
        Log::warning("not a time of day: \"%s\" or \"%s\"", startTime.c_str(), endTime.c_str());
        return false;
    }
    return *start <= now && now <= *end;
}

// Shows the largest unit that fits, rounded down: 90000 seconds give 1 day, 7199 give 1 hour and
// 59 give 0 minutes. Null means the reset time has passed.
std::optional<std::string> JxCommonUtil::getFormatedWeekReaminStr() {
    long long remain = settings().nextScoreResetTimestamp - user().getAdjustedTime();
    if (remain < 0) return std::nullopt;
    if (remain >= 86400) return format("%lld일 남음", remain / 86400);
    if (remain >= 3600) return format("%lld시간 남음", remain / 3600);
    return format("%lld분 남음", remain / 60);
}

// ---- Money ----

int JxCommonUtil::getGoldMoney() { return privateInt("gold"); }
int JxCommonUtil::getDiamondMoney() { return privateInt("dia"); }
int JxCommonUtil::getGiftMoney() { return privateInt("gift"); }
void JxCommonUtil::addGoldMoney(int n) { addFloored("gold", n); }
void JxCommonUtil::addDiamondMoney(int n) { addFloored("dia", n); }
void JxCommonUtil::addGiftMoney(int n) { addFloored("gift", n); }

// Hearts and levels are not read from the private dictionary by key, so they are routed to their
// own getters first. Any other key is read as it stands, and an unknown one gives 0.
int JxCommonUtil::getCurrentMoney(const std::string& key) {
    if (key == "heart") return getHeartMoney();
    if (key == "level") return getLevel();
    if (key == "level_point") return getLevelPoint();
    return privateInt(key);
}

void JxCommonUtil::addCurrentMoney(const std::string& key, int n) {
    // Hearts live in the user object with their own cap and time base; addHeartMoney and
    // incHeartMoney change them. Without this line a stray "heart" value would be written to the
    // private profile.
    if (key == "heart") return;
    addFloored(key, n);
}

bool JxCommonUtil::payMoney(const std::string& key, int amount) {
    // A negative amount would add money, so it is refused. The profile test matters for amount 0,
    // which a missing profile's balance of 0 would otherwise cover.
    if (amount < 0 || privateInt(key) < amount || !ownPrivate()) {
        Log::info("%d %s not covered; nothing paid", amount, key.c_str());
        return false;
    }
    addFloored(key, -static_cast<long long>(amount));
    return true;
}

bool JxCommonUtil::payPrice(const ContentTables::Price& price) {
    // No balance can cover such a price, as addFloored caps balances at INT_MAX. The test also
    // keeps the cast below from changing the amount.
    if (price.amount > INT_MAX) return false;
    return payMoney(price.inDiamonds ? "dia" : "gold", static_cast<int>(price.amount));
}

// The heart and level names are computed, and other keys come from the private profile. With 8
// hearts and a rechargeable level of 5, "heart_plus" gives "+3 ". The trailing space is part of
// the text, except for "level".
std::string JxCommonUtil::getFormatedMoneyStr(const std::string& key) {
    if (key == "heart_plus") return "+" + Common::formatedString(getHeartMoney() - maxRechargeableHeart()) + " ";
    if (key == "heart") return Common::formatedString(getHeartMoney()) + " ";
    if (key == "level") return Common::formatedString(getLevel());
    if (key == "level_percent") return Common::formatedString(getLevelPointPercent()) + "% ";
    const Dictionary* dic = ownPrivate();
    const String* value = dic ? dic->stringForKey(key) : nullptr;
    return value ? Common::formatedString(value) : "0 ";
}

// ---- Hearts ----

int JxCommonUtil::getHeartMoney() { return user().heart; }
int JxCommonUtil::maxHeart() { return settings().maxHeart; }
int JxCommonUtil::maxRechargeableHeart() { return settings().rechargeableHeart; }

// Grants one regenerated heart and moves the time base. With a rechargeable level of 5, 3 hearts
// become 4, 5 stay 5 and 8 stay 8.
int JxCommonUtil::incHeartMoney() {
    GameUserInfo& info = user();
    int hearts = info.heart + 1;
    if (hearts > maxRechargeableHeart()) {
        // A stock above the rechargeable level (gifts, purchases) is kept, never cut down to it.
        hearts = std::max(info.heart, maxRechargeableHeart());
        // 0 means that no countdown is running.
        info.heartRegenStartsAt = 0;
    } else {
        // Moves by one interval instead of jumping to now, so time already waited counts towards
        // the next heart. With base 1000 and interval 720, a call at 1800 sets 1720, and 80
        // seconds are already served.
        info.heartRegenStartsAt += settings().heartRegenInterval;
    }
    info.heart = hearts;
    return hearts;
}

// Capped by maxHeart and not by the rechargeable level, so gifts can lift the stock above what
// regeneration reaches. The time base is left alone.
void JxCommonUtil::addHeartMoney(int n) { user().heart = std::min(user().heart + n, maxHeart()); }

// How many of n hearts would really fit: with 97 hearts, a maximum of 100 and n = 5 the answer is
// 3. A stock already at or above the maximum gives 0.
int JxCommonUtil::getPossibleHeartMoney(int n) {
    int hearts = getHeartMoney();
    return std::max(0, std::min(hearts + n, maxHeart()) - hearts);
}

// More than a getter: calling it is what grants a heart whose time has come. Each call grants at
// most one, so after a long pause repeated calls catch up one by one. Null means there is no
// countdown to show.
std::optional<std::string> JxCommonUtil::getHeartGenTimeStr() {
    GameUserInfo& info = user();
    if (info.heart >= maxRechargeableHeart()) return std::nullopt;
    // Hearts are missing but there is no base to count from. Going on would measure from time 0
    // and grant a heart on every call.
    if (info.heartRegenStartsAt == 0) {
        requestHeartReload();
        return std::nullopt;
    }
    long long remain = settings().heartRegenInterval - getTimeInterval(info.heartRegenStartsAt);
    // With an interval of 720 and 75 seconds gone, 645 remain and the text is "10:45 ".
    if (remain > 0) return format("%2lld:%02lld ", remain / 60, remain % 60);
    incHeartMoney();
    if (info.heart >= maxRechargeableHeart()) return std::nullopt;
    // Fixed text for the one call that granted a heart; the next call counts from the base that
    // incHeartMoney moved.
    return "12:00";
}

// ---- Friends' timers ----

bool JxCommonUtil::canSentHeart(long long t) { return getTimeInterval(t) > settings().gameMessageInterval; }

std::string JxCommonUtil::getRemainTimeStr(long long t) {
    // Floored at 0 so that a wait long over shows " 0:00" and not negative parts. Minutes are not
    // split into hours: 5400 seconds left give "90:00".
    long long remain = std::max(0LL, settings().gameMessageInterval - getTimeInterval(t));
    return format("%2lld:%02lld", remain / 60, remain % 60);
}

bool JxCommonUtil::canSentInvitate(long long t) { return getTimeInterval(t) > settings().invitationInterval; }

// ---- Levels and the service's settings ----

void JxCommonUtil::getLevelAll(int& level, int& levelPoint, int& levelBase) {
    user().getLevelAll(level, levelPoint, levelBase);
}
int JxCommonUtil::getLevel() { return user().getLevel(); }
int JxCommonUtil::getLevelPoint() { return user().getLevelPoint(); }
int JxCommonUtil::getLevelPointBase() { return user().getLevelPointBase(); }
int JxCommonUtil::getLevelPointPercent() { return user().getLevelPointPercent(); }
bool JxCommonUtil::checkNewLevel(long long addExp) { return user().checkNewLevel(addExp); }

// Reads the version from the service's settings, not from the device. strtof stops at the first
// character that does not fit, so "1.2.3" gives 1.2 and a text without a leading number gives 0.
float JxCommonUtil::getDeviceVersion() { return std::strtof(settings().currentVersionForAndroid.c_str(), nullptr); }

float JxCommonUtil::getDeviceMinVersion() { return std::strtof(settings().minVersionForAndroid.c_str(), nullptr); }

const std::string& JxCommonUtil::getUserIdCStr() { return user().userId; }

// An empty name in the settings is the only sign used; no request is made to find out.
bool JxCommonUtil::isLogout() { return settings().name.empty(); }

// ---- Profile synchronisation ----

void JxCommonUtil::updateResult(KakaoCallback ok, KakaoErrorCallback err, long long score, long long exp) {
    std::optional<std::string> publicData = publicText(), privateData = privateText();
    if (refusedWithoutProfile(publicData && privateData)) {
        if (err) err(kNoProfileStatus, kNoProfileMessage);
        return;
    }
    bridge().updateResult(std::move(ok), std::move(err), "DEFAULT", score, exp, *publicData, *privateData);
    keepLatestTexts(publicData, privateData);
}

void JxCommonUtil::updateBothData(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int tag) {
    updateUser(std::move(ok), std::move(err), 0, tag);
}

// Order matters here: build the texts, refuse if one is missing, count the upload, send it, then
// save the texts for resends.
void JxCommonUtil::updateUser(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int heart, int tag) {
    std::optional<std::string> publicData = publicText(), privateData = privateText();
    if (refusedWithoutProfile(publicData && privateData)) {
        if (err) err(kNoProfileStatus, kNoProfileMessage, tag);
        return;
    }
    logPublicText(*publicData);
    // Comes after the refusal on purpose. The refused path calls the caller's plain err, which
    // would never lower a count raised earlier.
    TrackedCallbacks tracked = trackHeartUpload(std::move(ok), std::move(err));
    bridge().updateUser(std::move(tracked.ok), std::move(tracked.err), heart, *publicData, *privateData, tag);
    keepLatestTexts(publicData, privateData);
}

void JxCommonUtil::updatePrivateData(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int tag) {
    std::optional<std::string> privateData = privateText();
    if (refusedWithoutProfile(privateData.has_value())) {
        if (err) err(kNoProfileStatus, kNoProfileMessage, tag);
        return;
    }
    TrackedCallbacks tracked = trackHeartUpload(std::move(ok), std::move(err));
    bridge().updatePrivateData(std::move(tracked.ok), std::move(tracked.err), *privateData, tag);
    // The public half was not sent, so its saved text stays as the last public upload left it.
    keepLatestTexts(std::nullopt, privateData);
}

void JxCommonUtil::updatePublicData(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int tag) {
    std::optional<std::string> publicData = publicText();
    if (refusedWithoutProfile(publicData.has_value())) {
        if (err) err(kNoProfileStatus, kNoProfileMessage, tag);
        return;
    }
    logPublicText(*publicData);
    TrackedCallbacks tracked = trackHeartUpload(std::move(ok), std::move(err));
    bridge().updatePublicData(std::move(tracked.ok), std::move(tracked.err), *publicData, tag);
    keepLatestTexts(publicData, std::nullopt);
}

// Carries no profile text, so it works without a loaded profile and leaves the saved texts alone.
// It is still counted, because its answer may also go through heart recovery.
void JxCommonUtil::updateHeart(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int heart, int tag) {
    TrackedCallbacks tracked = trackHeartUpload(std::move(ok), std::move(err));
    bridge().updateHeart(std::move(tracked.ok), std::move(tracked.err), heart, tag);
}

// From here to inAppPurchaseFinish the callbacks go straight to the bridge: nothing is counted as
// a heart upload and no texts are saved.
void JxCommonUtil::getGameInfo(KakaoCallback ok, KakaoErrorCallback err) {
    bridge().loadGameInfo(std::move(ok), std::move(err));
}

void JxCommonUtil::getUserInfo(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int tag) {
    bridge().loadGameUserInfo(std::move(ok), std::move(err), tag);
}

void JxCommonUtil::getFriends(KakaoCallback ok, KakaoErrorCallback err) {
    bridge().loadGameFriends(std::move(ok), std::move(err));
}

void JxCommonUtil::toggleMessageBlock(KakaoCallback ok, KakaoErrorCallback err) {
    bridge().blockGameMessage(std::move(ok), std::move(err), user().messageBlocked);
}

void JxCommonUtil::logout(KakaoCallback ok, KakaoErrorCallback err) { bridge().logout(std::move(ok), std::move(err)); }

void JxCommonUtil::deleteUserInfo(KakaoCallback ok, KakaoErrorCallback err) {
    bridge().deleteUserInfo(std::move(ok), std::move(err));
}

void JxCommonUtil::unregister(KakaoCallback ok, KakaoErrorCallback err) {
    bridge().unregister(std::move(ok), std::move(err));
}

void JxCommonUtil::acceptAllGameMessages(KakaoCallback ok, KakaoErrorCallback err) {
    bridge().acceptAllGameMessages(std::move(ok), std::move(err));
}

void JxCommonUtil::acceptGameMessage(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err,
                                     const std::string& messageId, int tag) {
    bridge().acceptGameMessage(std::move(ok), std::move(err), messageId, tag);
}

void JxCommonUtil::inAppPurchaseCheckInventory(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int tag) {
    bridge().inAppPurchaseCheckInventory(std::move(ok), std::move(err), tag);
}

void JxCommonUtil::inAppPurchaseGetInventory(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int tag) {
    bridge().inAppPurchaseGetInventory(std::move(ok), std::move(err), tag);
}

void JxCommonUtil::inAppPurchaseRequest(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int productIndex,
                                        int tag) {
    bridge().inAppPurchaseRequest(std::move(ok), std::move(err), productIndex, tag);
}

void JxCommonUtil::inAppPurchaseFinish(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int productIndex,
                                       int tag) {
    bridge().inAppPurchaseFinish(std::move(ok), std::move(err), productIndex, tag);
}

// ---- Wardrobe, weapons and kings ----

int JxCommonUtil::getKingIndexFromPublicDic(const Dictionary* publicDic) {
    return publicDic ? publicDic->intForKey("KI") : 0;
}

int JxCommonUtil::getKingIndex() { return getKingIndexFromPublicDic(ownPublic()); }

// Stores the index as given, without asking isActiveKing or the content table, so the caller
// settles beforehand that the king may be used.
void JxCommonUtil::setKingIndex(int index) {
    if (Dictionary* dic = ownPublic()) dic->setInt("KI", index);
    else Log::warning("no public profile to set king %d in", index);
}

std::string JxCommonUtil::getKingNameFromPublicDic(const Dictionary* publicDic) {
    int index = getKingIndexFromPublicDic(publicDic);
    std::string name = entryText(ContentTables::kings(), index, "imageName");
    if (name.empty()) Log::warning("no \"imageName\" for king %d in the content", index);
    return name;
}

std::string JxCommonUtil::getKingName() { return getKingNameFromPublicDic(ownPublic()); }

// Uses the worn "WC" item even when it is only tried on, so a colour preview shows at once.
int JxCommonUtil::getKingColorIndex() {
    return ContentTables::accessoryColorIndex(wornEntry(ownPublic(), kAccessories, "WC"));
}

// Each step may come back null: no profile, no array, no entry or no "A" value all mean the king
// is not available.
bool JxCommonUtil::isActiveKing(int index) {
    const Dictionary* dic = ownPrivate();
    const Dictionary* king = entryAt(dic ? dic->arrayForKey("KSA") : nullptr, index);
    const String* available = king ? king->stringForKey("A") : nullptr;
    return available && available->boolValue();
}

bool JxCommonUtil::activeIndexedKing(int index) {
    const Dictionary* dic = ownPrivate();
    Array* kings = dic ? dic->arrayForKey("KSA") : nullptr;
    // The king must exist in the content, which bounds how far the array can be padded further
    // down.
    if (!kings || !entryAt(ContentTables::kings(), index)) {
        Log::warning("cannot make king %d available", index);
        return false;
    }
    auto king = [](const char* available) {
        auto entry = Dictionary::create();
        entry->setText("A", available);
        return entry;
    };
    // An existing entry is changed in place so its other keys survive. Otherwise the array grows:
    // with 2 entries and index 4, entries 2 and 3 get "0" and entry 4 gets "1". The filler builds
    // a new dictionary each time, since a shared one would make all padded kings available
    // together.
    if (Dictionary* existing = entryAt(kings, index)) existing->setText("A", "1");
    else setGrowing(kings, static_cast<std::size_t>(index), king("1"), [&] { return king("0"); });
    return true;
}

// Returns entry + 1, or 0 for an empty slot. Subtract 1 before passing it to isPurchasedAccessory
// or isWearedAccessory.
int JxCommonUtil::getWearIndex(const std::string& slot) { return wornNumber(ownPublic(), kAccessories, slot); }

Dictionary* JxCommonUtil::getWearAccessoryDic() { return wornDic(ownPublic(), kAccessories); }

bool JxCommonUtil::isPurchasedAccessory(int entry) { return isPurchased(kAccessories, entry); }

bool JxCommonUtil::isWearedAccessory(int entry) { return isWorn(kAccessories, entry); }

bool JxCommonUtil::purchaseAccessory(int entry) { return purchase(kAccessories, entry); }

void JxCommonUtil::setWearedAccessory(const std::string& slot, int number) { setWorn(kAccessories, slot, number); }

// Goes through ownedWornEntry, so an item that is only tried on gives "wear_null.png".
std::string JxCommonUtil::accessoryPictureName(const std::string& slot) {
    return wearPicture("wear", ownedWornEntry(kAccessories, slot), getKingName());
}

std::string JxCommonUtil::accessoryPlayPictureName(const std::string& slot) {
    return wearPicture("play", ownedWornEntry(kAccessories, slot), getKingName());
}

// Ownership cannot be checked here, because purchases are kept in the private profile and only a
// public one is given. Whatever it names as worn is shown.
std::string JxCommonUtil::accessoryPictureNameFromPublicDic(const Dictionary* publicDic, const std::string& slot) {
    return wearPicture("wear", wornEntry(publicDic, kAccessories, slot), getKingNameFromPublicDic(publicDic));
}

RefPtr<Sprite> JxCommonUtil::makeAccessory(const std::string& slot) {
    return Sprite::createWithSpriteFrameName(accessoryPictureName(slot));
}

RefPtr<Sprite> JxCommonUtil::makeAccessoryForPlay(const std::string& slot) {
    return Sprite::createWithSpriteFrameName(accessoryPlayPictureName(slot));
}

RefPtr<SpriteFrame> JxCommonUtil::makeAccessoryFrameFromPublicDic(const Dictionary* publicDic, const std::string& slot) {
    return frameNamed(accessoryPictureNameFromPublicDic(publicDic, slot));
}

// Takes the public-profile path even for the own player, so it shows items being tried on, while
// makeAccessory shows owned ones only.
RefPtr<SpriteFrame> JxCommonUtil::makeAccessoryFrame(const std::string& slot) {
    return makeAccessoryFrameFromPublicDic(ownPublic(), slot);
}

int JxCommonUtil::getIndexOfSelectedWeapon() { return wornNumber(ownPublic(), kWeapons, "WP"); }

// Expects entry + 1 like the other worn numbers; "WP" is the one slot that the weapon power and
// getWeaponDic read.
void JxCommonUtil::setIndexOfSelectedWeapon(int number) { setWorn(kWeapons, "WP", number); }

Dictionary* JxCommonUtil::getWearWeaponDic() { return wornDic(ownPublic(), kWeapons); }

bool JxCommonUtil::isPurchasedWeapon(int entry) { return isPurchased(kWeapons, entry); }

bool JxCommonUtil::isWearedWeapon(int entry) { return isWorn(kWeapons, entry); }

bool JxCommonUtil::purchaseWeapon(int entry) { return purchase(kWeapons, entry); }

void JxCommonUtil::setWearedWeapon(const std::string& slot, int number) { setWorn(kWeapons, slot, number); }

// An empty slot or a weapon that is not owned gives the empty picture, where the public-profile
// version below gives the stone axe.
std::string JxCommonUtil::weaponPictureName(const std::string& slot) {
    return displayPicture(ownedWornEntry(kWeapons, slot), "wear_null.png");
}

std::string JxCommonUtil::weaponPictureNameFromPublicDic(const Dictionary* publicDic, const std::string& slot) {
    return displayPicture(wornEntry(publicDic, kWeapons, slot), "stone_axe_on_display.png");
}

RefPtr<Sprite> JxCommonUtil::makeWeapon(const std::string& slot) {
    return Sprite::createWithSpriteFrameName(weaponPictureName(slot));
}

RefPtr<SpriteFrame> JxCommonUtil::makeWeaponFrameFromPublicDic(const Dictionary* publicDic, const std::string& slot) {
    return frameNamed(weaponPictureNameFromPublicDic(publicDic, slot));
}

RefPtr<SpriteFrame> JxCommonUtil::makeWeaponFrame(const std::string& slot) {
    return makeWeaponFrameFromPublicDic(ownPublic(), slot);
}

// Never returns null: an owned carried weapon comes first, then the first weapon of the content,
// then an empty dictionary whose values read as missing. That last one is static so the returned
// pointer stays valid after the call.
const Dictionary* JxCommonUtil::getWeaponDic() {
    static const RefPtr<Dictionary> none = Dictionary::create();
    if (const Dictionary* carried = ownedWornEntry(kWeapons, "WP")) return carried;
    const Dictionary* first = entryAt(ContentTables::weapons(), 0);
    if (!first) Log::warning("the content has no weapons");
    return first ? first : none.get();
}

// With an owned item of power 10 and a tried-on one of power 25, the sum is 10 when onlyPurchased
// is true and 35 otherwise.
int JxCommonUtil::getSumOfAccessoryDefencePower(bool onlyPurchased) {
    const Dictionary* worn = getWearAccessoryDic();
    if (!worn) return 0;
    int sum = 0;
    for (const std::string& slot : worn->allKeys()) {
        const Dictionary* accessory =
            onlyPurchased ? ownedWornEntry(kAccessories, slot) : wornEntry(ownPublic(), kAccessories, slot);
        if (accessory) sum += accessory->intForKey("power");
    }
    return sum;
}

// onlyPurchased affects the accessories alone; the selected king's power is added either way.
int JxCommonUtil::getCurrentDefencePower(bool onlyPurchased) {
    return getSumOfAccessoryDefencePower(onlyPurchased) + entryInt(ContentTables::kings(), getKingIndex(), "defencePower");
}

// One item fits each slot, so only the best of each category counts. Powers 5 and 9 in one
// category and 4 in another give 13, plus the last king's power.
int JxCommonUtil::getMaxDefencePower() {
    std::map<std::string, int> bestByCategory;
    const Array* accessories = ContentTables::accessories();
    for (std::size_t i = 0; i < accessories->count(); ++i) {
        const Dictionary* accessory = accessories->dictionaryAtIndex(i);
        if (!accessory) continue;
        // A new category starts at 0 through operator[], so items with negative power cannot lower
        // the total.
        int& best = bestByCategory[accessory->textForKey("category")];
        best = std::max(best, accessory->intForKey("power"));
    }
    int sum = 0;
    for (const auto& [category, best] : bestByCategory) sum += best;
    return sum + lastKingPower("defencePower");
}

// Counts the carried weapon even when it is only tried on, and falls to the king's power alone
// when the slot is empty. getWeaponDic differs on both points.
int JxCommonUtil::getCurrentAttackPower() {
    const Dictionary* weapon = wornEntry(ownPublic(), kWeapons, "WP");
    return (weapon ? weapon->intForKey("power") : 0) + entryInt(ContentTables::kings(), getKingIndex(), "attackPower");
}

// Weapons share the single slot "WP", so the strongest one is enough and no sum per category is
// needed.
int JxCommonUtil::getMaxAttackPower() { return highest(ContentTables::weapons(), "power") + lastKingPower("attackPower"); }

// ---- Messages, scores and friends ----

Array* JxCommonUtil::getMessages() { return KakaoGameMessages::getInstance().messages.get(); }

Array* JxCommonUtil::getEventMessages() { return KakaoGameMessages::getInstance().eventMessages.get(); }

Array* JxCommonUtil::getActionEvents() { return KakaoGameMessages::getInstance().actionEvents.get(); }

void JxCommonUtil::setEventMessage(const Array* events) { KakaoGameMessages::getInstance().setEventMessage(events); }

void JxCommonUtil::setActionEvent(const Array* events) { KakaoGameMessages::getInstance().setActionEvent(events); }

// The dictionary is borrowed from its message, so it should not be kept across deleteEventMessage.
// An element that is no GameMessage gives null.
Dictionary* JxCommonUtil::getEventMessage(int index) {
    if (index < 0) return nullptr;
    auto* message = refCast<KakaoGameMessages::GameMessage>(getEventMessages()->objectAtIndex(static_cast<std::size_t>(index)));
    return message ? message->eventDic.get() : nullptr;
}

// A negative index clears the whole list, and one past the end does nothing. Removing one message
// moves the later ones down, so indexes held by the caller no longer match.
void JxCommonUtil::deleteEventMessage(int index) {
    Array* events = getEventMessages();
    if (index < 0) events->removeAllObjects();
    else if (static_cast<std::size_t>(index) < events->count()) events->removeObjectAtIndex(static_cast<std::size_t>(index));
}

long long JxCommonUtil::getSeasonScore() { return GameUserInfo::getInstance().getSeasonScore(); }

// The result is a position counted from 0 in the order given, so the array must already be sorted.
// -1 stands for a null array or a player who is not in it.
int JxCommonUtil::getMyRanking(const Array* friendArray) {
    if (!friendArray) return -1;
    const std::string& me = GameUserInfo::getInstance().userId;
    for (std::size_t i = 0; i < friendArray->count(); ++i) {
        auto* friendInfo = refCast<GameFriends::LeaderBoardFriend>(friendArray->objectAtIndex(i));
        if (friendInfo && friendInfo->userId == me) return static_cast<int>(i);
    }
    return -1;
}

// Sorts the caller's array in place, highest score first. Equal scores keep their order, and
// elements that are not leaderboard friends count as 0.
void JxCommonUtil::sortWithLastSeason(Array* friendArray) {
    if (!friendArray) return;
    auto lastSeason = [](const RefPtr<Ref>& item) {
        auto* friendInfo = refCast<GameFriends::LeaderBoardFriend>(item.get());
        return friendInfo ? friendInfo->lastSeasonScore : 0LL;
    };
    // The copies hold their own references, so the friends survive removeAllObjects before they
    // are added back.
    std::vector<RefPtr<Ref>> sorted(friendArray->begin(), friendArray->end());
    std::stable_sort(sorted.begin(), sorted.end(), [&](const RefPtr<Ref>& a, const RefPtr<Ref>& b) {
        long long scoreA = lastSeason(a);
        long long scoreB = lastSeason(b);
        Log::debug("A:%lld B:%lld", scoreA, scoreB);
        // Must stay a strict comparison: with >= two equal scores would each come before the
        // other, which std::stable_sort does not allow.
        return scoreA > scoreB;
    });
    friendArray->removeAllObjects();
    for (auto& item : sorted) friendArray->addObject(std::move(item));
}
