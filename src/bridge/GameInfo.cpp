/*
 * Fills the one shared GameInfo from a settings answer and makes sure the leaderboards it names
 * exist. Each load overwrites every field, so a member missing from the answer ends as an empty
 * text or 0 instead of keeping its earlier value.
 */
#include "bridge/GameInfo.h"

#include <rapidjson/document.h>

#include "engine/core/JsonMembers.h"
#include "bridge/KakaoLeaderBoards.h"

GameInfo& GameInfo::getInstance() {
    static GameInfo instance;
    return instance;
}

// Assigns into the existing object, so references from getInstance stay valid; the leaderboards
// registered by a load are not touched.
void GameInfo::clear() { *this = GameInfo(); }

void GameInfo::setGameInfoFromJSON(const rapidjson::Value& result) {
    using J = JsonMembers;
    name = J::text(result, "name");
    nextScoreResetTime = J::text(result, "next_score_reset_time");
    lastScoreResetTime = J::text(result, "last_score_reset_time");
    minVersionForIos = J::text(result, "min_version_for_ios");
    minVersionForAndroid = J::text(result, "min_version_for_android");
    currentVersionForIos = J::text(result, "current_version_for_ios");
    currentVersionForAndroid = J::text(result, "current_version_for_android");
    seasonType = J::text(result, "season_type");
    notice = J::text(result, "notice");
    maxHeart = J::int32(result, "max_heart");
    rechargeableHeart = J::int32(result, "rechargeable_heart");
    scoreResetHour = J::int32(result, "score_reset_hour");
    scoreResetWday = J::int32(result, "score_reset_wday");
    messageExpireDay = J::int32(result, "message_expire_day");
    messageLimit = J::int32(result, "message_limit");
    gameMessageInterval = J::int32(result, "game_message_interval");
    heartRegenInterval = J::int32(result, "heart_regen_interval");
    invitationInterval = J::int64(result, "invitation_interval");
    lastScoreResetTimestamp = J::int64(result, "last_score_reset_timestamp");
    nextScoreResetTimestamp = J::int64(result, "next_score_reset_timestamp");

    if (const rapidjson::Value* boards = J::array(result, "leaderboards")) {
        for (const auto& board : boards->GetArray()) {
            std::string key = J::text(board, "key");
            // Called for its side effect: an unknown key gets an empty board, a known one keeps
            // its scores. Entries without a key are skipped.
            if (!key.empty()) KakaoLeaderBoards::getInstance().leaderBoardForKey(key);
        }
    }
}
