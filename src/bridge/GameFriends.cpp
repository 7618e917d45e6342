/*
 * Keeps the player's friends in two containers filled from JSON: friendArray with the entries of
 * "app_friends", talkFriendDic with those of "friends", keyed by user id. A load rebuilds the
 * array but only adds to the dictionary or replaces entries in it; a sent message then updates the
 * time in both. Public data stays text until publicDic() is first asked for it, and dictionaries
 * already read are carried over to the next load.
 */
#include "bridge/GameFriends.h"

#include <vector>

#include <rapidjson/document.h>

#include "engine/core/JsonMembers.h"
#include "engine/platform/Log.h"
#include "profile/JxCommonUtil.h"
#include "profile/ProfileDefaults.h"
#include "profile/PublicDataString.h"

GameFriends& GameFriends::getInstance() {
    static GameFriends instance;
    return instance;
}

RefPtr<GameFriends::LeaderBoardFriend> GameFriends::LeaderBoardFriend::fromJSON(const rapidjson::Value& entry) {
    return fromJSON(entry, JxCommonUtil::getDefaultWearColorIndex(), {});
}

RefPtr<GameFriends::LeaderBoardFriend> GameFriends::LeaderBoardFriend::fromJSON(const rapidjson::Value& entry,
                                                                                int defaultColorIndex,
                                                                                const KnownPublicDics& known) {
    using J = JsonMembers;
    auto friendInfo = makeRef<LeaderBoardFriend>();
    friendInfo->nickname = J::text(entry, "nickname");
    friendInfo->friendNickname = J::text(entry, "friend_nickname");
    friendInfo->userId = J::idText(entry, "user_id");
    friendInfo->profileImageUrl = J::text(entry, "profile_image_url");
    friendInfo->publicData = J::text(entry, "public_data");
    // Kept for publicDic(), which may parse much later than this load.
    friendInfo->colorIndex_ = defaultColorIndex;
    // An equal text from the last load brings its dictionary along, so it is not parsed again.
    if (auto same = known.find(friendInfo->publicData); same != known.end()) friendInfo->publicDic_ = same->second;
    friendInfo->messageBlocked = J::boolean(entry, "message_blocked");
    friendInfo->rank = J::int32(entry, "rank");
    friendInfo->exp = J::int64(entry, "exp");
    friendInfo->lastMessageSentAt = J::int64OrText(entry, "last_message_sent_at");
    friendInfo->bestScore = J::int64(entry, "best_score");
    friendInfo->seasonScore = J::int64(entry, "season_score");
    friendInfo->lastSeasonScore = J::int64(entry, "last_season_score");
    return friendInfo;
}

const RefPtr<Dictionary>& GameFriends::LeaderBoardFriend::publicDic() const {
    if (publicDic_) return publicDic_;
    RefPtr<Dictionary> parsed = publicData.empty() ? nullptr : PublicDataString::parse(publicData, colorIndex_);
    // A text that is empty, unreadable or of another format version gives an empty dictionary:
    // callers need not expect null, and the failure is remembered instead of parsed again at each
    // call.
    const bool usable = parsed && parsed->textForKey("version") == ProfileDefaults::kFormatVersion;
    publicDic_ = usable ? parsed : Dictionary::create();
    return publicDic_;
}

RefPtr<GameFriends::KakaotalkFriend> GameFriends::KakaotalkFriend::fromJSON(const rapidjson::Value& entry) {
    using J = JsonMembers;
    auto friendInfo = makeRef<KakaotalkFriend>();
    friendInfo->nickname = J::text(entry, "nickname");
    friendInfo->friendNickname = J::text(entry, "friend_nickname");
    friendInfo->userId = J::idText(entry, "user_id");
    friendInfo->profileImageUrl = J::text(entry, "profile_image_url");
    friendInfo->messageBlocked = J::boolean(entry, "message_blocked");
    friendInfo->supportedDevice = J::text(entry, "supported_device") == "true";
    friendInfo->lastMessageSentAt = J::int64OrText(entry, "last_message_sent_at");
    return friendInfo;
}

void GameFriends::clear() {
    // New containers rather than emptied ones, so an array held elsewhere keeps its entries.
    friendArray = Array::create();
    talkFriendDic = Dictionary::create();
}

void GameFriends::setGameFriendFromJSON(const rapidjson::Value& result) {
    using J = JsonMembers;
    // A list is loaded again and again with mostly the same public data: a text read on the last
    // load keeps its dictionary (nothing changes a friend's dictionary once read) unless the
    // content's colour default changed meanwhile.
    std::vector<RefPtr<Ref>> previous(friendArray->begin(), friendArray->end());
    // previous holds its own references, so the old friends outlive this and can still be read
    // below.
    friendArray->removeAllObjects();
    int colorIndex = JxCommonUtil::getDefaultWearColorIndex();
    LeaderBoardFriend::KnownPublicDics known;
    // The colour default is an input of the parse: if it went from 1 to 2 since the last load,
    // known stays empty and each text is parsed afresh when asked for.
    if (colorIndex == publicDicColorIndex_) {
        // Friends whose text was not read are passed over, since publicDic() would parse it here;
        // of equal texts the first dictionary serves.
        for (const RefPtr<Ref>& item : previous)
            if (auto* old = refCast<LeaderBoardFriend>(item.get()); old && old->publicDicRead())
                known.emplace(old->publicData, old->publicDic());
    }
    publicDicColorIndex_ = colorIndex;
    if (const rapidjson::Value* players = J::array(result, "app_friends")) {
        for (const auto& entry : players->GetArray()) {
            auto friendInfo = LeaderBoardFriend::fromJSON(entry, colorIndex, known);
            Log::debug("~~~~~~~~score = %llu", static_cast<unsigned long long>(friendInfo->seasonScore));
            friendArray->addObject(friendInfo);
        }
    }
    // Talk friends of an earlier load that are absent now stay.
    if (const rapidjson::Value* talkers = J::array(result, "friends")) {
        for (const auto& entry : talkers->GetArray()) {
            auto friendInfo = KakaotalkFriend::fromJSON(entry);
            std::string id = friendInfo->userId;
            // Keyed by id, so a talk friend loaded again replaces the older entry.
            talkFriendDic->setObject(friendInfo, id);
        }
    }
}

void GameFriends::updateGameFriendsWithJSON(const rapidjson::Value& result) {
    using J = JsonMembers;
    std::string receiver = J::idText(result, "receiver_id");
    long long sentAt = J::int64(result, "message_sent_at");
    for (const auto& item : *friendArray) {
        auto* friendInfo = refCast<LeaderBoardFriend>(item.get());
        // The first match ends the search: an id is expected once in the list.
        if (friendInfo && friendInfo->userId == receiver) {
            friendInfo->lastMessageSentAt = sentAt;
            break;
        }
    }
    // The same person can be in both containers as separate objects, so the time is written to
    // each.
    if (KakaotalkFriend* talker = talkFriend(receiver)) talker->lastMessageSentAt = sentAt;
}
