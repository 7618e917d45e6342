/*
 * Keeps friends' scores per leaderboard in one shared object; a board is created the first time
 * leaderBoardForKey is asked for its key, and setLeaderBoardFromJSON fills it.
 */
#include "bridge/KakaoLeaderBoards.h"

#include <rapidjson/document.h>

#include "engine/core/JsonMembers.h"

KakaoLeaderBoards& KakaoLeaderBoards::getInstance() {
    static KakaoLeaderBoards instance;
    return instance;
}

void KakaoLeaderBoards::clear() {
    friendsCount = 0;
    leaderBoards = Dictionary::create();
}

KakaoLeaderBoards::LeaderBoard* KakaoLeaderBoards::leaderBoardForKey(const std::string& key) {
    if (LeaderBoard* board = findLeaderBoard(key)) return board;
    auto board = makeRef<LeaderBoard>();
    leaderBoards->setObject(board, key);
    // The pointer is borrowed: leaderBoards holds the board, so do not keep the pointer across
    // clear.
    return board.get();
}

void KakaoLeaderBoards::setLeaderBoardFromJSON(const rapidjson::Value& result) {
    using J = JsonMembers;
    friendsCount = J::int32(result, "friends_count");
    LeaderBoard* board = leaderBoardForKey(J::text(result, "leaderboardKey"));
    if (const rapidjson::Value* friends = J::array(result, "app_friends")) {
        // Scores go into the board already there, under the user id that scoreForUser looks up;
        // friendsCount is a member of its own, not this list's length.
        for (const auto& entry : friends->GetArray()) {
            auto score = makeRef<LeaderBoard::Score>();
            score->bestScore = J::int32(entry, "best_score");
            score->seasonScore = J::int32(entry, "season_score");
            score->lastSeasonScore = J::int32(entry, "last_season_score");
            board->scores->setObject(score, J::idText(entry, "user_id"));
        }
    }
}
