/*
 * Turns the service's answers about the local player into one shared record, and derives level and
 * service time from it. A full load stores the profile texts, builds privateDic and publicDic from
 * them, then takes the scores and the clock offset. A text that is empty, unreadable or of another
 * format version gives a default profile instead. Levels are computed from exp on each call, so no
 * stored level can go stale.
 */
#include "bridge/GameUserInfo.h"

#include <algorithm>
#include <cstdint>

#include <rapidjson/document.h>

#include "engine/core/JsonMembers.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/KeptCopies.h"
#include "engine/platform/Log.h"
#include "profile/JxCommonUtil.h"
#include "profile/ProfileDefaults.h"
#include "profile/PublicDataString.h"

namespace {

// A private profile this build cannot use (damaged, or written by a newer version) is replaced
// by a new one; the received text is kept first so the player's data can still be recovered.
void keepUnusablePrivateData(const std::string& text) {
    std::string path =
        KeptCopies::keep(FileUtils::getInstance().getWritablePath(), "unusable_private_data_", ".json", text);
    if (!path.empty()) Log::warning("unusable private data kept in %s", path.c_str());
}

} // namespace

GameUserInfo& GameUserInfo::getInstance() {
    static GameUserInfo instance;
    return instance;
}

RefPtr<Dictionary> GameUserInfo::defaultPrivateDic() { return ProfileDefaults::privateDic(); }

void GameUserInfo::setGameUserInfoFromJSON(const rapidjson::Value& result) {
    using J = JsonMembers;
    userId = J::idText(result, "user_id");
    nickname = J::text(result, "nickname");
    profileImageUrl = J::text(result, "profile_image_url");
    messageBlocked = J::boolean(result, "message_blocked");
    exp = J::int64(result, "exp");
    heart = J::int32(result, "heart");
    messageCount = J::int32(result, "message_count");
    heartRegenStartsAt = J::int64(result, "heart_regen_starts_at");
    heartReloadRequested = false;
    privateData = J::textOrJson(result, "private_data");
    publicData = J::text(result, "public_data");
    // Both calls read the texts stored just above, so they must come after those assignments.
    acceptPrivateData();
    acceptPublicData();
    friendCode = J::text(result, "friend_code");
    serverTime = J::int64(result, "server_time");

    // Emptied in place; without a "scores" list it stays empty, and the best and season scores
    // read 0.
    scores->removeAllObjects();
    if (const rapidjson::Value* list = J::array(result, "scores")) {
        for (const auto& entry : list->GetArray()) {
            auto score = makeRef<Score>();
            score->leaderboardKey = J::text(entry, "leaderboard_key");
            score->seasonScore = J::int64(entry, "season_score");
            score->lastSeasonScore = J::int64(entry, "last_season_score");
            score->bestScore = J::int64(entry, "best_score");
            scores->addObject(score);
        }
    }
    adjustTime();
}

void GameUserInfo::setHeartInfoFromJSON(const rapidjson::Value& result) {
    heart = JsonMembers::int32(result, "heart");
    // A missing time base would read as 0 and wipe the known one, so it is taken only when
    // present.
    if (JsonMembers::find(result, "heart_regen_starts_at"))
        heartRegenStartsAt = JsonMembers::int64(result, "heart_regen_starts_at");
}

void GameUserInfo::setGameSeedFromJSON(const rapidjson::Value& result) {
    // Dropped first, so an answer without a usable seed cannot leave an earlier game's seed
    // behind.
    serviceGameSeed.reset();
    const rapidjson::Value* seed = JsonMembers::find(result, "seed");
    if (!seed) return;
    // The type test comes first because GetInt64 needs a value that fits. 0 to 4294967295 is
    // accepted; -1, 4294967296 or a text leaves the seed unset.
    if (!seed->IsInt64() || seed->GetInt64() < 0 || seed->GetInt64() > UINT32_MAX) {
        Log::warning("UseHeart answer with a seed that is no 32-bit number; the game picks its own");
        return;
    }
    serviceGameSeed = static_cast<std::uint32_t>(seed->GetInt64());
}

void GameUserInfo::setKeptPrivateData(std::string text) {
    privateData = std::move(text);
    acceptPrivateData();
}

void GameUserInfo::acceptPrivateData() {
    RefPtr<Dictionary> received;
    if (!privateData.empty()) received = JsonDictionaryConverter::dictionaryFromJson(privateData, privateDic);
    std::string version = received ? received->textForKey("V") : std::string();
    Log::debug("version str = %s", version.c_str());
    if (received && version == ProfileDefaults::kFormatVersion) {
        privateDic = received;
        return;
    }
    // Only a non-empty text is worth a copy. privateData still holds the refused text while
    // privateDic becomes a default profile.
    if (!privateData.empty()) keepUnusablePrivateData(privateData);
    privateDic = defaultPrivateDic();
}

// Unlike the private text, a refused public text is replaced without keeping a copy. The default
// wear colour goes into both the parse and the default profile.
void GameUserInfo::acceptPublicData() {
    RefPtr<Dictionary> received;
    if (!publicData.empty())
        received = PublicDataString::parse(publicData, JxCommonUtil::getDefaultWearColorIndex(), publicDic);
    if (received && received->textForKey("version") == ProfileDefaults::kFormatVersion) publicDic = received;
    else publicDic = ProfileDefaults::publicDic(JxCommonUtil::getDefaultWearColorIndex());
}

// With serverTime 1000 and a device clock of 940 the offset is 60, so at device time 950
// getAdjustedTime gives 1010.
void GameUserInfo::adjustTime() { timeOffset = serverTime - Clock::nowSeconds(); }

long long GameUserInfo::getAdjustedTime() const { return Clock::nowSeconds() + timeOffset; }

GameUserInfo::Level GameUserInfo::getLevelInfo() const { return levelOfExp(exp); }

GameUserInfo::Level GameUserInfo::levelOfExp(long long exp) {
    constexpr int kTopLevelIndex = 500;
    constexpr int kTopLevelBase = 75000300;
    int point = static_cast<std::int32_t>(static_cast<std::uint32_t>(exp));
    int index = 0;
    int base = 0;
    // Takes the cost of each level off the points until the rest no longer covers one. Exp 1000:
    // minus 300 leaves 700, minus 600 leaves 100, which is below 1500, so the result is level 3,
    // point 100, base 1500.
    for (;;) {
        base = (index * index + 1) * 300;
        if (point < base) break;
        point -= base;
        if (++index == kTopLevelIndex) {
            base = kTopLevelBase;
            point = std::min(point, kTopLevelBase - 1);
            break;
        }
    }
    Log::debug("exp= %lld,level=%d,levelPoint=%d,levelBase=%d", exp, index + 1, point, base);
    return {index + 1, point, base};
}

void GameUserInfo::getLevelAll(int& level, int& levelPoint, int& levelBase) const {
    Level info = getLevelInfo();
    level = info.level;
    levelPoint = info.point;
    levelBase = info.base;
}

int GameUserInfo::getLevel() const { return getLevelInfo().level; }

int GameUserInfo::getLevelPoint() const { return getLevelInfo().point; }

int GameUserInfo::getLevelPointBase() const { return getLevelInfo().base; }

int GameUserInfo::getLevelPointPercent() const {
    Level info = getLevelInfo();
    // Widened because from level 269 on point * 100 can pass the int range. The division cuts off
    // the fraction: 100 of 1500 gives 6.
    return static_cast<int>(static_cast<long long>(info.point) * 100 / info.base);
}

bool GameUserInfo::checkNewLevel(long long addExp) const {
    Level info = getLevelInfo();
    // Reaching base exactly counts, as in levelOfExp: at 100 of 1500, 1400 more is enough.
    return info.point + addExp >= info.base;
}

long long GameUserInfo::getBestScore() const {
    Score* score = firstScore();
    return score ? score->bestScore : 0;
}

long long GameUserInfo::getSeasonScore() const {
    Score* score = firstScore();
    return score ? score->seasonScore : 0;
}

void GameUserInfo::clear() {
    userId.clear();
    nickname.clear();
    profileImageUrl.clear();
    privateData.clear();
    publicData.clear();
    friendCode.clear();
    messageBlocked = false;
    exp = 0;
    heart = 0;
    messageCount = 0;
    heartRegenStartsAt = 0;
    heartReloadRequested = false;
    serviceGameSeed.reset();
    scores = Array::create();
    serverTime = 0;
}

// Goes further than clear: privateDic and publicDic become null and timeOffset 0 until the next
// load.
void GameUserInfo::reset() { *this = GameUserInfo(); }
