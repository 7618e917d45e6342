/*
 * Keeps event gifts on the device between being granted and being uploaded, so that a failed
 * upload does not lose them. The list is one JSON text in UserDefault, and every change reads it
 * whole, edits the copy and writes it back. Stored entries use the same keys as a server message,
 * so one parser reads both. Granting the kept gifts again adds money in memory or sums hearts,
 * then sends at most one upload per group, and a gift leaves the list once its group's upload
 * succeeds.
 */
#include "social/PendingGifts.h"

#include <algorithm>

#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/platform/Log.h"
#include "engine/platform/UserDefault.h"
#include "profile/JxCommonUtil.h"
#include "ui/Common.h"

namespace {

// A type added here also needs a branch in addMoney or a place among the hearts. Otherwise
// grantKept would upload and forget such a gift without adding anything.
constexpr const char* kKnownTypes[] = {"strawberry", "honey", "diamond", "giftPoint"};

void store(const std::vector<PendingGifts::Gift>& gifts) {
    auto list = Array::create();
    for (const PendingGifts::Gift& gift : gifts) {
        auto entry = Dictionary::create();
        entry->setText("MessageId", gift.messageId);
        entry->setText("GiftType", gift.type);
        entry->setInt("GiftValue", gift.value);
        list->addObject(entry);
    }
    auto root = Dictionary::create();
    root->setObject(list, "gifts");
    UserDefault& defaults = UserDefault::getInstance();
    // An empty list removes the key instead of leaving an empty JSON array behind.
    if (gifts.empty()) defaults.removeKey(PendingGifts::kKey);
    else defaults.setStringForKey(PendingGifts::kKey, JsonDictionaryConverter::toCompactJson(root.get()));
    defaults.flush();
}

} // namespace

// A null message gives an untouched Gift. An unknown type keeps its id and type but never takes
// over the message's value.
PendingGifts::Gift PendingGifts::fromMessage(const Dictionary* message) {
    Gift gift;
    if (!message) return gift;
    gift.messageId = message->textForKey("MessageId");
    gift.type = message->textForKey("GiftType");
    bool known = std::any_of(std::begin(kKnownTypes), std::end(kKnownTypes),
                             [&](const char* type) { return gift.type == type; });
    if (!known) {
        Log::warning("event gift %s: unknown gift type \"%s\", nothing granted", gift.messageId.c_str(),
                     gift.type.c_str());
        return gift;
    }
    // A negative amount becomes 0, so -5 cannot take money away, and kept() drops the entry.
    gift.value = std::max(0, message->intForKey("GiftValue"));
    return gift;
}

std::string PendingGifts::describe(const Dictionary* message) {
    if (!message) return "";
    const std::string type = message->textForKey("GiftType");
    const std::string value = message->textForKey("GiftValue");
    struct Words {
        const char* type;
        const char* name;
        const char* counter;
    };
    static constexpr Words kWords[] = {
        {"strawberry", "딸기 ", "개"}, {"honey", "꿀 ", "개"}, {"diamond", "다이아몬드 ", "개"}, {"giftPoint", "선물 포인트 ", ""}};
    for (const Words& words : kWords)
        if (type == words.type) return words.name + Common::formatedString(message->intForKey("GiftValue")) + words.counter;
    // An unlisted type is still shown, in raw form: type "ruby" with value "3" reads "ruby - 3".
    return type + " - " + value;
}

// Changes the amounts in memory only; the caller must upload them. Types outside these three,
// hearts included, add nothing here.
void PendingGifts::addMoney(const Gift& gift) {
    if (gift.type == "honey") JxCommonUtil::addGoldMoney(gift.value);
    else if (gift.type == "diamond") JxCommonUtil::addDiamondMoney(gift.value);
    else if (gift.type == "giftPoint") JxCommonUtil::addGiftMoney(gift.value);
}

void PendingGifts::keep(const Gift& gift) {
    std::vector<Gift> gifts = kept();
    // An older entry with the same id goes first, so keeping a gift twice cannot grant it twice
    // later.
    gifts.erase(std::remove_if(gifts.begin(), gifts.end(), [&](const Gift& g) { return g.messageId == gift.messageId; }),
                gifts.end());
    gifts.push_back(gift);
    store(gifts);
}

void PendingGifts::forget(const std::string& messageId) {
    std::vector<Gift> gifts = kept();
    auto end = std::remove_if(gifts.begin(), gifts.end(), [&](const Gift& g) { return g.messageId == messageId; });
    // An unknown id changes nothing, so the write is skipped.
    if (end == gifts.end()) return;
    gifts.erase(end, gifts.end());
    store(gifts);
}

std::vector<PendingGifts::Gift> PendingGifts::kept() {
    std::vector<Gift> gifts;
    std::string text = UserDefault::getInstance().getStringForKey(kKey);
    if (text.empty()) return gifts;
    RefPtr<Dictionary> root = JsonDictionaryConverter::dictionaryFromJson(text);
    const Array* list = root ? root->arrayForKey("gifts") : nullptr;
    if (!list) {
        Log::warning("pending gifts: the kept list is unreadable and is ignored");
        return gifts;
    }
    for (const RefPtr<Ref>& object : *list) {
        // An element that is not a dictionary casts to null, which fromMessage accepts.
        Gift gift = fromMessage(dynamic_cast<Dictionary*>(object.get()));
        if (gift.value > 0) gifts.push_back(gift);
    }
    return gifts;
}

namespace {

// One upload for a group of kept gifts (a second request of the same action would replace the
// first one's callbacks): each is forgotten when it succeeds.
template <class Upload>
void uploadGroup(const std::vector<std::string>& ids, Upload upload) {
    if (ids.empty()) return;
    // The ids are captured by copy because the caller's vectors are locals that may be gone when
    // the answer comes.
    upload([ids](int) {
        for (const std::string& id : ids) PendingGifts::forget(id);
    },
           [](const std::string& status, const std::string&, int) {
               Log::info("pending gifts: upload failed (%s), kept for the next start", status.c_str());
           });
}

} // namespace

void PendingGifts::grantKept() {
    std::vector<std::string> moneyIds, heartIds;
    int hearts = 0;
    for (const Gift& gift : kept()) {
        Log::info("pending gift %s: %s %d granted again", gift.messageId.c_str(), gift.type.c_str(), gift.value);
        if (gift.isHearts()) {
            // Hearts are only summed here, as their upload takes the amount itself: gifts of 2 and
            // 3 make one request for 5 carrying both ids.
            hearts += gift.value;
            heartIds.push_back(gift.messageId);
        } else {
            // Money must be added before the upload below, which is given no amount.
            addMoney(gift);
            moneyIds.push_back(gift.messageId);
        }
    }
    uploadGroup(moneyIds, [](KakaoTaggedCallback ok, KakaoTaggedErrorCallback err) {
        JxCommonUtil::updatePrivateData(std::move(ok), std::move(err), 0);
    });
    uploadGroup(heartIds, [hearts](KakaoTaggedCallback ok, KakaoTaggedErrorCallback err) {
        JxCommonUtil::updateHeart(std::move(ok), std::move(err), JxCommonUtil::getPossibleHeartMoney(hearts), 0);
    });
}
