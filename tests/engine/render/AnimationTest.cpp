/*
 * Numbered frame names are turned into animations here and the result is checked against a sheet
 * whose frames can be told apart by position. The fixture writes the sheet to a temporary
 * directory and loads it into the shared sprite frame cache, and the tests then build animations
 * from it by prefix and number. The animation cache is shared as well, so the last test depends on
 * the base fixture having emptied it.
 */
#include "engine/render/Animation.h"

#include "engine/platform/Log.h"
#include "engine/render/SheetFixture.h"

using namespace fixtures;

namespace {

class AnimationTest : public ResourceTest {
protected:
    // The base set-up has to run first, because it points the search path at the temporary
    // directory and empties the caches. Without it the load at the end would not find walk.plist.
    void SetUp() override {
        ResourceTest::SetUp();
        std::vector<Entry> entries;
        // Frame i sits at x = i - 1 in a 4 x 1 picture, so walk_03.png is the pixel at x = 2. That
        // makes the x origin enough to identify a frame later.
        for (int i = 1; i <= 4; ++i)
            entries.push_back({Animation::numberedFrameName("%s_%02d.png", "walk", i),
                               "{{" + std::to_string(i - 1) + ",0},{1,1}}"});
        writeText("walk.plist", sheetPlist(entries, "walk.pvr.ccz"));
        write("walk.pvr.ccz", ccz(pvr(4, 1, patternPixels(4, 1))));
        ASSERT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile("walk.plist"));
    }
    static std::vector<float> frameXs(const Animation& animation) {
        std::vector<float> xs;
        for (const auto& frame : animation.frames()) xs.push_back(frame->rectInPixels().origin.x);
        return xs;
    }
};

TEST_F(AnimationTest, NumberedFramesArePickedUpInOrder) {
    // A last number of -1 takes frames until the numbers run out, here four, so the duration is 4
    // x 0.05 = 0.2 seconds.
    auto all = Animation::createWithNumberedFrames("walk", 1, -1, 0.05f);
    EXPECT_EQ(frameXs(*all), (std::vector<float>{0, 1, 2, 3}));
    EXPECT_FLOAT_EQ(all->delayPerUnit(), 0.05f);
    EXPECT_FLOAT_EQ(all->duration(), 0.2f);
    EXPECT_EQ(all->loops(), 1u);
    EXPECT_FALSE(all->restoreOriginalFrame());

    EXPECT_EQ(frameXs(*Animation::createWithNumberedFrames("walk", 2, -1, 0.1f)), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(frameXs(*Animation::createWithNumberedFrames("walk", 1, 3, 0.1f)), (std::vector<float>{0, 1, 2}));
}

TEST_F(AnimationTest, AskedForMoreFramesThanExistReportsTheMissingOnes) {
    LogCapture log;
    // An explicit last number is a demand, unlike -1: six are asked for, the four found are kept,
    // and 5 and 6 are logged once each.
    auto animation = Animation::createWithNumberedFrames("walk", 1, 6, 0.1f);
    EXPECT_EQ(animation->frames().size(), 4u);
    EXPECT_EQ(log.count("walk_05.png"), 1);
    EXPECT_EQ(log.count("walk_06.png"), 1);

    auto none = Animation::createWithNumberedFrames("run", 1, -1, 0.1f);
    EXPECT_TRUE(none->frames().empty());
    EXPECT_TRUE(log.contains("animation run: no frames"));
}

TEST_F(AnimationTest, FrameNamesFollowThePatternAndRejectUnsafeOnes) {
    // The width in a pattern is a minimum, so 123 is not cut by %02d, and a minus sign counts
    // towards it, so -4 under %03d gives -04. The last six patterns must give an empty name: they
    // have the wrong order, no number, another conversion, two numbers or a stray percent sign.
    struct Case {
        const char* pattern;
        int number;
        const char* name;
    } cases[] = {
        {"%s_%02d.png", 3, "walk_03.png"}, {"%s_%02d.png", 123, "walk_123.png"}, {"%s%d.png", 12, "walk12.png"},
        {"%s_%2d", 3, "walk_ 3"},          {"%s_%d%%", 7, "walk_7%"},            {"%s_%03d", -4, "walk_-04"},
        {"%d_%s", 1, ""},                  {"%s", 1, ""},                        {"%s_%x", 1, ""},
        {"%s_%d_%d", 1, ""},               {"%s_%n", 1, ""},                     {"%s_%d%", 1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Animation::numberedFrameName(c.pattern, "walk", c.number), c.name) << c.pattern;

    LogCapture log;
    EXPECT_TRUE(Animation::createWithNumberedFrames("walk", 1, -1, 0.1f, "%n%s")->frames().empty());
    EXPECT_TRUE(log.contains("unusable frame name pattern"));
}

TEST_F(AnimationTest, TheCacheKeepsAnimationsByName) {
    auto& cache = AnimationCache::getInstance();
    auto animation = Animation::createWithNumberedFrames("walk", 1, -1, 0.1f);
    animation->setRestoreOriginalFrame(true);
    animation->setLoops(0);
    cache.addAnimation(animation, "walking");
    // Comparing pointers shows that the cache hands back the very object it was given, so settings
    // made before adding it are still there.
    EXPECT_EQ(cache.animationByName("walking").get(), animation.get());
    EXPECT_TRUE(cache.animationByName("walking")->restoreOriginalFrame());
    EXPECT_FALSE(cache.animationByName("running"));
    cache.removeAnimationByName("walking");
    EXPECT_EQ(cache.count(), 0u);
}

} // namespace
