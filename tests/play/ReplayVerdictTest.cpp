/*
 * Checks that a replay verdict survives the trip through its one-line text form. One test formats
 * a sample and parses it back from among other lines; the other feeds parse damaged lines and
 * expects no verdict.
 */
#include <gtest/gtest.h>

#include "play/ReplayVerdict.h"

namespace {

ReplayVerdict sample() {
    ReplayVerdict v;
    v.reached = false;
    v.score = 742145;
    v.maxCombo = 110;
    v.honey = 300;
    v.state = 5;
    // The largest 32-bit unsigned value, which a signed 32-bit parse could not hold.
    v.seed = 4294967295u;
    v.frames = 4656;
    v.seconds = 77.6;
    v.reason = "the game ends score=1 maxCombo=2, the file says score=3";
    return v;
}

// The line is what a checker process hands back: read among other output, its reason kept whole
// (even one that holds "key=value" words of its own).
TEST(ReplayVerdict, LineReadsBackAmongOtherOutput) {
    const ReplayVerdict v = sample();
    const std::string line = v.format();
    EXPECT_EQ(line.back(), '\n');
    // The line before it uses the same keys with other values, so parse must go by the leading
    // word and not take score 9.
    std::optional<ReplayVerdict> back = ReplayVerdict::parse("result score=9 state=5\n" + line + "more\n");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->reached, v.reached);
    EXPECT_EQ(back->score, v.score);
    EXPECT_EQ(back->maxCombo, v.maxCombo);
    EXPECT_EQ(back->honey, v.honey);
    EXPECT_EQ(back->state, v.state);
    EXPECT_EQ(back->seed, v.seed);
    EXPECT_EQ(back->frames, v.frames);
    // Seconds pass through decimal text, so a small difference is allowed.
    EXPECT_NEAR(back->seconds, v.seconds, 0.001);
    EXPECT_EQ(back->reason, v.reason);

    // A verdict without a reason comes back with "ok", not with empty text.
    ReplayVerdict passed = v;
    passed.reached = true;
    passed.reason.clear();
    EXPECT_EQ(ReplayVerdict::parse(passed.format())->reason, "ok");
}

TEST(ReplayVerdict, DamagedLinesAreNoVerdict) {
    const std::string good = sample().format();
    const char* cases[] = {
        "",
        "replay-check reached=1 score=5\n",                                   // fields missing
        "replay-check reached=1 score=x maxCombo=1 honey=0 state=5 seed=1 frames=1 seconds=1 reason=ok\n",
        "replay-check reached=1 score=5 maxCombo=1 honey=0 state=5 seed=1 frames=1 seconds=1\n",  // no reason
        "result reached=1 score=5 maxCombo=1 honey=0 state=5 seed=1 frames=1 seconds=1 reason=ok\n",
    };
    for (const char* text : cases) EXPECT_FALSE(ReplayVerdict::parse(text)) << text;
    // The control: an undamaged line parses, so the refusals above are due to the damage.
    EXPECT_TRUE(ReplayVerdict::parse(good));
}

} // namespace
