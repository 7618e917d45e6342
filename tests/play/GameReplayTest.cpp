/*
 * Checks the replay format by round trips and by damage: one filled-in replay is encoded, altered
 * either before encoding or in the finished bytes, and decoded again. The tests rely on a
 * twelve-byte head, with the version at byte 4 and the unpacked length at bytes 8 to 11, followed
 * by a zlib stream. The last test concerns the build's floating-point arithmetic instead of files.
 */
#include <gtest/gtest.h>

#include <zlib.h>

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
    r.profile = GameReplay::Profile{"<plist><dict><key>dia</key><string>7</string></dict></plist>", "", 640655, 12345};
    r.reported = {1234, 5, 5, 100, 99999, 300};
    // Three steps make frames 0, 1 and 2, so the second touch below sits on the last frame and
    // moving it to 3 is enough to put it past the end.
    r.steps = {1.0f / 60, 0.02f, 0.013f};
    r.touches = {{0, GameReplay::Phase::Began, 0, 10, 20}, {2, GameReplay::Phase::Ended, 0, 30, 20}};
    return r;
}

TEST(GameReplay, EncodesAndDecodesEveryField) {
    std::optional<GameReplay> back = GameReplay::decode(sample().encode(), "test");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample());
}

// A file of the first version (no profile) still loads: the same game, played as a guest's.
TEST(GameReplay, FirstVersionFilesStillLoad) {
    GameReplay guest = sample();
    guest.profile.reset();
    // The first version's record is this one's without the closing "no profile" byte.
    const std::string current = guest.encode();
    // The length is stored lowest byte first. Going through unsigned char keeps a byte such as
    // 0x90 from widening to 0xffffff90 and spoiling the other three.
    auto byte = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(current[8 + i])) << (8 * i); };
    const std::uint32_t rawSize = byte(0) | byte(1) | byte(2) | byte(3);
    std::string raw(rawSize, '\0');
    uLongf rawLength = rawSize;
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLength,
                         reinterpret_cast<const Bytef*>(current.data() + 12), static_cast<uLong>(current.size() - 12)),
              Z_OK);
    ASSERT_EQ(raw.back(), '\0');
    raw.pop_back();
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    packed.resize(packedSize);
    std::string v1 = current.substr(0, 12) + packed;
    v1[4] = 1;
    // The record is now one byte shorter, so the copied length no longer fits. A length of 300
    // would be written as 0x2c, 0x01, 0, 0.
    for (int i = 0; i < 4; ++i) v1[8 + i] = static_cast<char>(raw.size() >> (8 * i) & 0xff);

    std::optional<GameReplay> back = GameReplay::decode(v1, "version 1");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, guest);
}

// Files come from outside: each of these is refused with a log line, never read past its end.
TEST(GameReplay, RefusesBadFiles) {
    const std::string good = sample().encode();
    std::string otherVersion = good;
    otherVersion[4] = 9;
    // Spoiling a value before encoding keeps the packing and the length consistent, so the refusal
    // has to come from the check on that value.
    GameReplay badStep = sample();
    badStep.steps[1] = 5;
    GameReplay touchPastEnd = sample();
    touchPastEnd.touches[1].frame = 3;
    GameReplay badPhase = sample();
    badPhase.touches[0].phase = static_cast<GameReplay::Phase>(7);
    GameReplay hugeProfile = sample();
    hugeProfile.profile->publicPlist.assign(GameReplay::kMaxProfileBytes + 1, 'x');
    std::string newerVersion = good;
    newerVersion[4] = 3;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not a replay", "hello world, not a replay"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"other version", otherVersion},
        {"a version newer than this game", newerVersion},
        {"a profile over its bound", hugeProfile.encode()},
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
    // The exact product is 1 - 2^-60, which rounds to 1.0 in a double, so adding -1 gives 0; a
    // fused multiply-add rounds once and gives -2^-60. Volatile makes the machine do the sums at
    // run time.
    volatile double a = 1.0 + 0x1p-30, b = 1.0 - 0x1p-30, c = -1.0;
    const double product = a * b;
    EXPECT_EQ(a * b + c, product + c);
    EXPECT_NE(a * b + c, std::fma(static_cast<double>(a), static_cast<double>(b), static_cast<double>(c)));
}

} // namespace
