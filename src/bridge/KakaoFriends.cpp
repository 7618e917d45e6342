/*
 * Reads the player's two friend lists from one answer into the shared KakaoFriends, both through
 * friendsFrom, which turns an array of entries into a dictionary from user id to Friend.
 */
#include "bridge/KakaoFriends.h"

#include <rapidjson/document.h>

#include "engine/core/JsonMembers.h"

namespace {

RefPtr<Dictionary> friendsFrom(const rapidjson::Value& result, const char* name) {
    using J = JsonMembers;
    auto friends = Dictionary::create();
    const rapidjson::Value* list = J::array(result, name);
    // A missing list gives an empty dictionary, not null, so callers need no null check.
    if (!list) return friends;
    for (const auto& entry : list->GetArray()) {
        auto person = makeRef<KakaoFriends::Friend>();
        person->hashedTalkUserId = J::text(entry, "hashed_talk_user_id");
        person->nickname = J::text(entry, "nickname");
        person->friendNickname = J::text(entry, "friend_nickname");
        person->profileImageUrl = J::text(entry, "profile_image_url");
        person->messageBlocked = J::boolean(entry, "message_blocked");
        person->supportedDevice = J::boolean(entry, "supported_device");
        friends->setObject(person, J::idText(entry, "user_id"));
    }
    return friends;
}

} // namespace

KakaoFriends& KakaoFriends::getInstance() {
    static KakaoFriends instance;
    return instance;
}

void KakaoFriends::clear() {
    appFriends = Dictionary::create();
    friends = Dictionary::create();
}

void KakaoFriends::setFriendsFromJSON(const rapidjson::Value& result) {
    // Both lists are replaced by new dictionaries, so friends gone from the answer disappear, and
    // a holder of an old list keeps it unchanged.
    appFriends = friendsFrom(result, "app_friends_info");
    friends = friendsFrom(result, "friends_info");
}
