#pragma once

#include <string>

#include <rapidjson/fwd.h>

// The game's settings on the service (LoadGameInfo): heart rules, message rules, the weekly
// season and the versions.
class GameInfo {
public:
    static GameInfo& getInstance();

    void setGameInfoFromJSON(const rapidjson::Value& result);
    // All texts empty, all numbers 0.
    void clear();

    std::string name;
    std::string nextScoreResetTime;
    std::string lastScoreResetTime;
    std::string minVersionForIos;
    std::string minVersionForAndroid;
    std::string currentVersionForIos;
    std::string currentVersionForAndroid;
    std::string seasonType;
    std::string notice;
    int maxHeart = 0;
    int rechargeableHeart = 0;
    int scoreResetHour = 0;
    int scoreResetWday = 0;
    int messageExpireDay = 0;
    int messageLimit = 0;
    int gameMessageInterval = 0;
    int heartRegenInterval = 0;
    long long invitationInterval = 0;
    long long lastScoreResetTimestamp = 0;
    long long nextScoreResetTimestamp = 0;

private:
    GameInfo() = default;
};
