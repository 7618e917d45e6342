#pragma once

#include <cstdint>
#include <optional>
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
    // LoadHeartInfo: the heart count, and the heart time base when the answer carries one.
    void setHeartInfoFromJSON(const rapidjson::Value& result);
    static RefPtr<Dictionary> defaultPrivateDic();

    // Clock offset := service time of the last record minus the device's seconds now.
    void adjustTime();
    // The service's current time.
    long long getAdjustedTime() const;
    // Level from experience (its low 32 bits, signed): level L needs ((L - 1)^2 + 1) * 300
    // points to pass; the top level is 501. levelPoint is the progress within the level,
    // levelBase the points the level needs.
    struct Level {
        int level = 1;
        int point = 0;
        int base = 300;
    };
    Level getLevelInfo() const;
    static Level levelOfExp(long long exp);
    void getLevelAll(int& level, int& levelPoint, int& levelBase) const;
    int getLevel() const;
    int getLevelPoint() const;
    int getLevelPointBase() const;
    // Progress within the level in whole percent.
    int getLevelPointPercent() const;
    // Whether adding addExp would reach the next level.
    bool checkNewLevel(long long addExp) const;

    // Scores of the first leaderboard (0 when there is none).
    long long getBestScore() const;
    long long getSeasonScore() const;

    // What a log-out empties; the dictionaries and the clock offset stay until the next load.
    void clear();
    // Back to the state before any load (a fresh run; tests).
    void reset();
    // The private data the service keeps, sent back with an upload it refused: the game's
    // profile goes back to it (empty: the service keeps none yet, a new profile's).
    void setKeptPrivateData(std::string text);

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
    // The code other players befriend this one by on a public server; empty where every player
    // is a friend already.
    std::string friendCode;
    long long serverTime = 0;
    // GameUserInfo::Score, one per leaderboard.
    RefPtr<Array> scores = Array::create();
    long long timeOffset = 0;
    RefPtr<Dictionary> privateDic;
    RefPtr<Dictionary> publicDic;

    // Heart-carrying uploads (UpdateUser, UpdatePrivateData, UpdatePublicData, UpdateHeart) sent
    // through JxCommonUtil and not answered yet; a heart reload waits for them, because the
    // service's heart recovery of a refused upload shares the reload's callbacks.
    int heartUploadsInFlight = 0;
    // The heart countdown found no time base below a full stock and asked for the hearts once;
    // a user-record load (which brings the time base) allows the next request.
    bool heartReloadRequested = false;
    // The seed of the game the service started (UseHeart's answer): the next game's board starts
    // from it, so the service can play the game again from its replay. Taken once.
    std::optional<std::uint32_t> serviceGameSeed;
    // The UseHeart answer's seed, when it carries a usable one.
    void setGameSeedFromJSON(const rapidjson::Value& result);

private:
    GameUserInfo() = default;
    void acceptPrivateData();
    void acceptPublicData();
    Score* firstScore() const { return refCast<Score>(scores->objectAtIndex(0)); }
};
