#pragma once

#include <string>

#include <rapidjson/fwd.h>

#include "engine/core/Dictionary.h"

// The service's leaderboards (LoadLeaderboard): per key, each friend's scores by user id.
class KakaoLeaderBoards {
public:
    class LeaderBoard : public Ref {
    public:
        class Score : public Ref {
        public:
            int bestScore = 0;
            int seasonScore = 0;
            int lastSeasonScore = 0;
        };
        Score* scoreForUser(const std::string& userId) const { return refCast<Score>(scores->objectForKey(userId)); }
        // User id text -> Score.
        RefPtr<Dictionary> scores = Dictionary::create();
    };

    static KakaoLeaderBoards& getInstance();

    void setLeaderBoardFromJSON(const rapidjson::Value& result);
    // The leaderboard under key, made empty when it is not known yet.
    LeaderBoard* leaderBoardForKey(const std::string& key);
    LeaderBoard* findLeaderBoard(const std::string& key) const {
        return refCast<LeaderBoard>(leaderBoards->objectForKey(key));
    }
    void clear();

    int friendsCount = 0;
    // Leaderboard key -> LeaderBoard.
    RefPtr<Dictionary> leaderBoards = Dictionary::create();

private:
    KakaoLeaderBoards() = default;
};
