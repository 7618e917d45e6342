/*
 * Pins down how total experience turns into a level, the points gained within it and the points it
 * needs, through both GameUserInfo and the JxCommonUtil functions that read the same shared user.
 */
#include <gtest/gtest.h>

#include "bridge/BridgeFixture.h"
#include "profile/JxCommonUtil.h"

namespace {

using GameUserInfoLevelTest = BridgeFixture;

} // namespace

// Each level starts where the bases before it add up: 300, then 300 + 600 = 900, then 2400 and
// 5400. The percentage is cut, not rounded, so 299 of 300 gives 99.
TEST_F(GameUserInfoLevelTest, LevelTableFromExperience) {
    struct Case {
        long long exp;
        int level, point, base, percent;
    } cases[] = {
        {0, 1, 0, 300, 0},
        {299, 1, 299, 300, 99},
        {300, 2, 0, 600, 0},
        {900, 3, 0, 1500, 0},
        {2400, 4, 0, 3000, 0},
        {5400, 5, 0, 5100, 0},
        {5400 + 2550, 5, 2550, 5100, 50},
        {(1LL << 32) + 300, 2, 0, 600, 0},  // only the low 32 bits count
    };
    GameUserInfo& user = GameUserInfo::getInstance();
    for (const auto& c : cases) {
        user.exp = c.exp;
        int level = 0, point = 0, base = 0;
        user.getLevelAll(level, point, base);
        EXPECT_EQ(level, c.level) << c.exp;
        EXPECT_EQ(point, c.point) << c.exp;
        EXPECT_EQ(base, c.base) << c.exp;
        EXPECT_EQ(JxCommonUtil::getLevel(), c.level) << c.exp;
        EXPECT_EQ(JxCommonUtil::getLevelPoint(), c.point) << c.exp;
        EXPECT_EQ(JxCommonUtil::getLevelPointBase(), c.base) << c.exp;
        EXPECT_EQ(JxCommonUtil::getLevelPointPercent(), c.percent) << c.exp;
    }
}

TEST_F(GameUserInfoLevelTest, NewLevelWhenTheGameReachesTheLevelsBase) {
    GameUserInfo& user = GameUserInfo::getInstance();
    user.exp = 299;
    EXPECT_FALSE(user.checkNewLevel(0));
    // 299 points and 1 more reach the base of 300 exactly, which counts as a new level. At 300 the
    // user is on level 2 with 0 of 600, so 599 falls short.
    EXPECT_TRUE(user.checkNewLevel(1));
    user.exp = 300;
    EXPECT_FALSE(JxCommonUtil::checkNewLevel(599));
    EXPECT_TRUE(JxCommonUtil::checkNewLevel(600));
}
