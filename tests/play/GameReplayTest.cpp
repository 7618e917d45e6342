#include <gtest/gtest.h>

#include <cmath>

#include "play/GameReplay.h"

namespace {

GameReplay sample() {
    GameReplay r;
    r.seed = 77;
    r.choices.miniPlay = true;
    r.choices.hint = true;
    r.choices.missionIndex = 3;
    r.choices.items = {{6, 0}, {5, 2}};
    r.reported = {1234, 5, 5, 100, 99999, 300};
    r.steps = {1.0f / 60, 0.02f, 0.013f};
    r.touches = {{0, GameReplay::Phase::Began, 0, 10, 20}, {2, GameReplay::Phase::Ended, 0, 30, 20}};
    return r;
}

TEST(GameReplay, EncodesAndDecodesEveryField) {
    std::optional<GameReplay> back = GameReplay::decode(sample().encode(), "test");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample());
}

// Files come from outside: each of these is refused with a log line, never read past its end.
TEST(GameReplay, RefusesBadFiles) {
    const std::string good = sample().encode();
    std::string otherVersion = good;
    otherVersion[4] = 9;
    GameReplay badStep = sample();
    badStep.steps[1] = 5;
    GameReplay touchPastEnd = sample();
    touchPastEnd.touches[1].frame = 3;
    GameReplay badPhase = sample();
    badPhase.touches[0].phase = static_cast<GameReplay::Phase>(7);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not a replay", "hello world, not a replay"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"other version", otherVersion},
        {"step out of range", badStep.encode()},
        {"touch past the last frame", touchPastEnd.encode()},
        {"unknown phase", badPhase.encode()},
        {"too large", std::string(GameReplay::kMaxFileBytes + 1, 'Z')},
    };
    for (const auto& c : cases) EXPECT_FALSE(GameReplay::decode(c.bytes, "test")) << c.what;
}

// The board's sums must not be fused into multiply-adds: a machine with them would score
// differently from one without.
TEST(GameReplay, FloatingPointIsNotContracted) {
    volatile double a = 1.0 + 0x1p-30, b = 1.0 - 0x1p-30, c = -1.0;
    const double product = a * b;
    EXPECT_EQ(a * b + c, product + c);
    EXPECT_NE(a * b + c, std::fma(static_cast<double>(a), static_cast<double>(b), static_cast<double>(c)));
}

} // namespace
