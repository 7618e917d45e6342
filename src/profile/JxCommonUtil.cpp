#include "profile/JxCommonUtil.h"

#include <algorithm>
#include <vector>

#include "bridge/GameFriends.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoGameMessages.h"
#include "engine/platform/Log.h"
#include "profile/ContentTables.h"
#include "profile/PublicDataString.h"

// ---- Profile formats ----

int JxCommonUtil::getDefaultWearColorIndex() {
    const Array* accessories = ContentTables::accessories();
    for (std::size_t i = 0; i < accessories->count(); ++i) {
        const Dictionary* accessory = accessories->dictionaryAtIndex(i);
        if (accessory && accessory->textForKey("category") == "WC") return static_cast<int>(i) + 1;
    }
    return 0;
}

RefPtr<Dictionary> JxCommonUtil::makePublicDic(const std::string& text) {
    return PublicDataString::parse(text, getDefaultWearColorIndex());
}

std::string JxCommonUtil::makePublicStr(const Dictionary* publicDic) { return PublicDataString::format(publicDic); }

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
    dic->setText("st_msg", PublicDataString::storableStatusMessage(text));
}

// ---- Messages, scores and friends ----

Array* JxCommonUtil::getMessages() { return KakaoGameMessages::getInstance().messages.get(); }

Array* JxCommonUtil::getEventMessages() { return KakaoGameMessages::getInstance().eventMessages.get(); }

Array* JxCommonUtil::getActionEvents() { return KakaoGameMessages::getInstance().actionEvents.get(); }

void JxCommonUtil::setEventMessage(const Array* events) { KakaoGameMessages::getInstance().setEventMessage(events); }

void JxCommonUtil::setActionEvent(const Array* events) { KakaoGameMessages::getInstance().setActionEvent(events); }

Dictionary* JxCommonUtil::getEventMessage(int index) {
    if (index < 0) return nullptr;
    auto* message = refCast<KakaoGameMessages::GameMessage>(getEventMessages()->objectAtIndex(static_cast<std::size_t>(index)));
    return message ? message->eventDic.get() : nullptr;
}

void JxCommonUtil::deleteEventMessage(int index) {
    Array* events = getEventMessages();
    if (index < 0) events->removeAllObjects();
    else if (static_cast<std::size_t>(index) < events->count()) events->removeObjectAtIndex(static_cast<std::size_t>(index));
}

long long JxCommonUtil::getSeasonScore() { return GameUserInfo::getInstance().getSeasonScore(); }

int JxCommonUtil::getMyRanking(const Array* friendArray) {
    if (!friendArray) return -1;
    const std::string& me = GameUserInfo::getInstance().userId;
    for (std::size_t i = 0; i < friendArray->count(); ++i) {
        auto* friendInfo = refCast<GameFriends::LeaderBoardFriend>(friendArray->objectAtIndex(i));
        if (friendInfo && friendInfo->userId == me) return static_cast<int>(i);
    }
    return -1;
}

void JxCommonUtil::sortWithLastSeason(Array* friendArray) {
    if (!friendArray) return;
    auto lastSeason = [](const RefPtr<Ref>& item) {
        auto* friendInfo = refCast<GameFriends::LeaderBoardFriend>(item.get());
        return friendInfo ? friendInfo->lastSeasonScore : 0LL;
    };
    std::vector<RefPtr<Ref>> sorted(friendArray->begin(), friendArray->end());
    std::stable_sort(sorted.begin(), sorted.end(), [&](const RefPtr<Ref>& a, const RefPtr<Ref>& b) {
        long long scoreA = lastSeason(a);
        long long scoreB = lastSeason(b);
        Log::debug("A:%lld B:%lld", scoreA, scoreB);
        return scoreA > scoreB;
    });
    friendArray->removeAllObjects();
    for (auto& item : sorted) friendArray->addObject(std::move(item));
}
