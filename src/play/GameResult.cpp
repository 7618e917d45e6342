/*
 * Works out the rewards and standings of a finished game from its score, its honey and the profile
 * as it stands. compute calls the small helpers in order, because later values rest on earlier
 * ones: the level-up on the experience, the final score on the level bonus, the record and the
 * climb on the final score. It reads the profile, so it has to run before anything from this game
 * is granted.
 */
#include "play/GameResult.h"

#include <algorithm>
#include <climits>

#include "bridge/GameFriends.h"
#include "bridge/GameUserInfo.h"
#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"
#include "engine/platform/Log.h"
#include "profile/JxCommonUtil.h"

namespace {

int clampToInt(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

const Dictionary* eventAt(const Array* events, std::size_t i) { return dynamic_cast<const Dictionary*>(events->objectAtIndex(i)); }

}  // namespace

// The fraction is dropped: a score of 50500 gives 48.985 and so 48 experience.
int GameResult::experienceFor(int score) { return static_cast<int>(static_cast<double>(score) * 0.00097); }

int GameResult::levelBonusFor(int score, int levelBefore) {
    // The level's share is a single-precision product; the rest is double precision.
    const float levelShare = static_cast<float>(std::max(0, levelBefore - 1)) * 0.0003f;
    // At level 11 the rate is 10 * 0.0003 + 0.096 = 0.099, so a score of 10500 earns 1039.5, cut
    // to 1039. Level 1 and anything below it get the bare 0.096.
    return clampToInt(static_cast<long long>((static_cast<double>(levelShare) + 0.096) * score));
}

// Multiples compound: 100 honey with active events of 2 and 3 becomes 600, and a multiple of 0
// leaves nothing. With null events the honey is just clamped.
int GameResult::honeyWithEvents(long long honey, const Array* events) {
    honey = std::clamp(honey, 0LL, kMaxHoney);
    for (std::size_t i = 0; events && i < events->count(); ++i) {
        const Dictionary* event = eventAt(events, i);
        if (!event || event->textForKey("EventType") != "specialTime" || event->textForKey("GiftType") != "huneyMultiple")
            continue;
        const std::string start = event->textForKey("StartTime"), end = event->textForKey("EndTime");
        if (start.empty() || end.empty() || event->textForKey("GiftValue").empty()) continue;
        if (!JxCommonUtil::nowIsBetween(start, end)) continue;
        const long long value = event->longForKey("GiftValue");
        if (value < 0) {
            Log::info("results: a honey event with the multiple %lld is ignored", value);
            continue;
        }
        // Both factors stay within kMaxHoney, so the product fits in 64 bits before the clamp.
        const long long factor = std::min(value, kMaxHoney);
        honey = std::min(honey * factor, kMaxHoney);
    }
    return static_cast<int>(honey);
}

bool GameResult::hasLevel5Event(const Array* events) {
    for (std::size_t i = 0; events && i < events->count(); ++i)
        if (const Dictionary* event = eventAt(events, i); event && event->textForKey("EventType") == "level5") return true;
    return false;
}

// Ranks are used as indexes into the list, walking towards 0 until a friend has a higher score.
// With scores 900, 700, 500 and rank 2, a final score of 700 ties index 1 and takes it, then stops
// at 900, giving 1.
int GameResult::climbFrom(const Array* friends, int myRank, long long finalScore) {
    int reached = myRank;
    for (int n = myRank - 1; friends && n >= 0 && static_cast<std::size_t>(n) < friends->count(); --n) {
        const auto* other = dynamic_cast<const GameFriends::LeaderBoardFriend*>(friends->objectAtIndex(static_cast<std::size_t>(n)));
        if (!other || finalScore < other->seasonScore) break;
        reached = n;
    }
    return reached;
}

GameResult GameResult::compute(int score, int boardHoney, bool miniPlay) {
    GameResult r;
    r.miniPlay = miniPlay;
    r.score = std::max(0, score);
    r.expGained = experienceFor(r.score);
    r.levelUp = !miniPlay && JxCommonUtil::checkNewLevel(r.expGained);
    r.newLevel = r.levelUp ? GameUserInfo::levelOfExp(GameUserInfo::getInstance().exp + r.expGained).level
                           : JxCommonUtil::getLevel();
    const Array* events = JxCommonUtil::getActionEvents();
    r.honey = honeyWithEvents(boardHoney, events);
    // Granted once, for the game that takes the player from level 4 to 5.
    r.level5Gift = r.levelUp && JxCommonUtil::getLevel() == 4 && hasLevel5Event(events);
    r.levelBonus = levelBonusFor(r.score, miniPlay ? 1 : JxCommonUtil::getLevel());
    r.finalScore = clampToInt(static_cast<long long>(r.score) + r.levelBonus);
    // A mini play leaves the record false and both ranks 0. Its bonus above was taken at level 1,
    // whatever the player's level.
    if (miniPlay) return r;
    r.newRecord = r.finalScore > JxCommonUtil::getSeasonScore();
    const Array* friends = GameFriends::getInstance().friendArray.get();
    r.myRank = JxCommonUtil::getMyRanking(friends);
    r.newRank = r.myRank > 0 ? climbFrom(friends, r.myRank, r.finalScore) : r.myRank;
    Log::info("results: score %d, experience %d, honey %d, level bonus %d, rank %d -> %d%s%s", r.score, r.expGained,
              r.honey, r.levelBonus, r.myRank, r.newRank, r.levelUp ? ", level up" : "", r.newRecord ? ", new record" : "");
    return r;
}
