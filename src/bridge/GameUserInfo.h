#pragma once

#include <string>

#include <rapidjson/fwd.h>

#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"

// The local player's record on the service (LoadGameUserInfo): identity, experience, hearts,
// the two profile texts and the dictionaries made from them, the scores and the service clock.
class GameUserInfo {
public:
    class Score : public Ref {
    public:
        std::string leaderboardKey;
        long long seasonScore = 0;
        long long lastSeasonScore = 0;
        long long bestScore = 0;
    };

    static GameUserInfo& getInstance();

    void setGameUserInfoFromJSON(const rapidjson::Value& result);
    static RefPtr<Dictionary> defaultPrivateDic();

    // Clock offset := service time of the last record minus the device's seconds now.
    void adjustTime();
    // The service's current time.
    long long getAdjustedTime() const;
    // Scores of the first leaderboard (0 when there is none).
    long long getBestScore() const;
    long long getSeasonScore() const;

    // What a log-out empties; the dictionaries and the clock offset stay until the next load.
    void clear();
    // Back to the state before any load (a fresh run; tests).
    void reset();

    std::string userId;
    std::string nickname;
    std::string profileImageUrl;
    bool messageBlocked = false;
    long long exp = 0;
    int heart = 0;
    int messageCount = 0;
    long long heartRegenStartsAt = 0;
    std::string privateData;
    std::string publicData;
    long long serverTime = 0;
    // GameUserInfo::Score, one per leaderboard.
    RefPtr<Array> scores = Array::create();
    long long timeOffset = 0;
    RefPtr<Dictionary> privateDic;
    RefPtr<Dictionary> publicDic;

private:
    GameUserInfo() = default;
    void acceptPrivateData();
    void acceptPublicData();
    Score* firstScore() const { return refCast<Score>(scores->objectAtIndex(0)); }
};
