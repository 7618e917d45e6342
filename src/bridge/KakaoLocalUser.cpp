/*
 * Holds the signed-in player's account in one shared object, filled from a LocalUser answer and
 * emptied again when the records are cleared.
 */
#include "bridge/KakaoLocalUser.h"

#include <rapidjson/document.h>

#include "engine/core/JsonMembers.h"

KakaoLocalUser& KakaoLocalUser::getInstance() {
    static KakaoLocalUser instance;
    return instance;
}

// Assigning a fresh object restores the header's initial values, so a field added there is covered
// too.
void KakaoLocalUser::clear() { *this = KakaoLocalUser(); }

void KakaoLocalUser::setLocalUserFromJSON(const rapidjson::Value& result) {
    using J = JsonMembers;
    userId = J::idText(result, "user_id");
    nickname = J::text(result, "nickname");
    profileImageUrl = J::text(result, "profile_image_url");
    hashedTalkUserId = J::text(result, "hashed_talk_user_id");
    countryIso = J::text(result, "country_iso");
    messageBlocked = J::boolean(result, "message_blocked");
    verified = J::boolean(result, "verified");
}
