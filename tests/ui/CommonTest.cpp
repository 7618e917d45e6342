/*
 * Checks the helper functions of Common against tables of inputs and expected results: number and
 * text formatting, digests, date stamps, screen coordinates, random numbers and debug logging.
 * Most cases call a static function directly, while the metrics tests build their own Common for a
 * given window and leave the shared one alone. Three tests touch process-wide state: the date
 * tests change the time zone and put it back, the random test reseeds the generator, and the
 * logging test captures log lines.
 */
#include "ui/Common.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "engine/core/Dictionary.h"
#include "engine/core/String.h"
#include "engine/platform/Log.h"
#include "support/TempDirectory.h"

namespace {

// The cases sit on both sides of a group boundary (999 and 1000), keep zeros inside a group
// (2000050 gives "2,000,050") and show that a minus sign does not count as a digit: -1234 gives
// "-1,234".
TEST(CommonFormat, GroupsOfThreeDigits) {
    struct Case {
        long long n;
        const char* text;
    } cases[] = {{0, "0"},          {7, "7"},           {999, "999"},         {1000, "1,000"},
                 {1001, "1,001"},   {12345, "12,345"},  {100000, "100,000"}, {1000000, "1,000,000"},
                 {1234567, "1,234,567"}, {2000050, "2,000,050"}, {-1234, "-1,234"}};
    for (const auto& c : cases) EXPECT_EQ(Common::formatedString(c.n), c.text) << c.n;
}

TEST(CommonFormat, StringValues) {
    EXPECT_EQ(Common::formatedString(String::create("1234567").get()), "1,234,567");
    EXPECT_EQ(Common::formatedString(String::create("junk").get()), "0");
    // The cast picks the String overload, since a bare nullptr would not say which one is meant.
    // Null and text that is no number both read as 0.
    EXPECT_EQ(Common::formatedString(static_cast<const String*>(nullptr)), "0");
    EXPECT_EQ(Common::strCat("ab", "cd"), "abcd");
}

// The extension is what follows the last dot, so "a.b.png" gives "png" and the dot in "dir.d" does
// no harm. No dot, or nothing after it, gives an empty string, and a leading dot counts like any
// other.
TEST(CommonText, Extensions) {
    struct Case {
        const char* name;
        const char* extension;
    } cases[] = {{"a.b.png", "png"}, {"noDot", ""}, {"file.", ""}, {".hidden", "hidden"}, {"", ""},
                 {"dir.d/file.plist", "plist"}};
    for (const auto& c : cases) EXPECT_EQ(Common::getExtension(c.name), c.extension) << c.name;
}

// The result is a byte offset, not a character count. In "ab\xC3\xA9" the last byte is a
// continuation byte, so the character starts one byte earlier, at 2. Empty text and text made only
// of continuation bytes give 0, so the offset never falls before the start.
TEST(CommonText, OffsetOfLastUtf8Character) {
    struct Case {
        std::string text;
        std::size_t offset;
    } cases[] = {
        {"", 0},
        {"a", 0},
        {"abc", 2},
        {"ab\xC3\xA9", 2},               // two-byte character
        {"x\xED\x95\x9C", 1},            // three-byte Korean character
        {"\xED\x95\x9C\xEA\xB8\x80", 3}, // two Korean characters
        {"a\xF0\x9F\x98\x80", 1},        // four-byte character
        {"\x80\x80", 0},                 // only continuation bytes
    };
    for (const auto& c : cases) EXPECT_EQ(Common::offsetOfLastUTF8Char(c.text), c.offset) << c.text;
    std::string korean = "hi\xED\x95\x9C";
    EXPECT_EQ(Common::offsetOfLastUTF8Char(korean), korean.size() - 3);
}

// The digits must be upper case, because isSameMd5 compares them case-sensitively. The
// 80-character input is longer than MD5's 64-byte block, so it also exercises carrying state from
// one block to the next.
TEST(CommonDigest, Md5IsUpperCaseRfc1321) {
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases) EXPECT_EQ(Common::md5(c.text), c.digest) << c.text;
}

TEST(CommonDigest, FileDigestAcrossBlocks) {
    TempDirectory dir;
    std::string path = dir.file("data.bin");
    std::string content(2500, 'z');  // more than two reading blocks
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(path, std::ios::binary) << content;
    std::string hex = Common::md5(content);
    EXPECT_TRUE(Common::isSameMd5(path, hex));
    std::string lower = hex;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // A digest in lower case counts as different, so callers must pass it in upper case. A missing
    // file gives false, while an existing empty one matches the digest of empty text.
    EXPECT_FALSE(Common::isSameMd5(path, lower));
    EXPECT_FALSE(Common::isSameMd5(dir.file("missing.bin"), hex));
    std::ofstream(dir.file("empty.bin"), std::ios::binary).close();
    EXPECT_TRUE(Common::isSameMd5(dir.file("empty.bin"), "D41D8CD98F00B204E9800998ECF8427E"));
}

// Runs the body with the process time zone set, restoring the previous one afterwards.
class CommonDateStamps : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied because setenv may invalidate the pointer from getenv. The flag
        // tells an unset variable from one set to an empty string, so TearDown can restore either
        // state.
        if (const char* tz = std::getenv("TZ")) saved_ = tz, hadZone_ = true;
    }
    void TearDown() override {
        if (hadZone_) setenv("TZ", saved_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    void useZone(const char* zone) {
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; changing the variable alone need not affect the next
        // local time conversion.
        tzset();
    }
    std::string saved_;
    bool hadZone_ = false;
};

TEST_F(CommonDateStamps, DateStampsAreLocalDayBounds) {
    struct Case {
        const char* zone;
        const char* date;
        long long start;
    } cases[] = {
        {"UTC", "1970-01-01", 0},
        {"UTC", "2024-02-29", 1709164800},
        {"UTC", "2013-12-31", 1388448000},
        {"KST-9", "2013-12-31", 1388448000 - 9 * 3600},
    };
    for (const auto& c : cases) {
        useZone(c.zone);
        EXPECT_EQ(Common::getStartDateTimeStamp(c.date), c.start) << c.zone << " " << c.date;
        EXPECT_EQ(Common::getEndDateTimeStamp(c.date), c.start + 86399) << c.zone << " " << c.date;
    }
}

// Trailing text, a missing day and a month of 13 are refused rather than adjusted. Zero is also
// the valid stamp of 1970-01-01 in UTC, so a caller cannot tell the two apart.
TEST_F(CommonDateStamps, BadDatesGiveZero) {
    useZone("UTC");
    for (const char* date : {"", "yesterday", "2013-13-01", "2013-12", "2013-12-01x"})
        EXPECT_EQ(Common::getStartDateTimeStamp(date), 0) << date;
}

TEST(CommonMetrics, ScaleIsTheFittingFactor) {
    struct Case {
        Size window;
        // The smaller of width / 640 and height / 960: for 768 x 1024 that is 1.0667 rather than
        // 1.2, so the whole design frame fits.
        float scale;
    } cases[] = {{{640, 960}, 1}, {{320, 480}, 0.5f}, {{720, 1280}, 1.125f}, {{768, 1024}, 1024.0f / 960}};
    for (const auto& c : cases) {
        Common common(c.window);
        EXPECT_FLOAT_EQ(common.screenScale(), c.scale);
        EXPECT_FLOAT_EQ(common.pointFactor(), 2 * c.scale);
        EXPECT_FLOAT_EQ(common.horizontalFactor(), c.window.width / 640);
        EXPECT_FLOAT_EQ(common.verticalFactor(), c.window.height / 960);
    }
}

TEST(CommonMetrics, Conversions) {
    // A tall window: s = 720/640 = 1.125, the frame is centred with bands above and below.
    Common tall({720, 1280});
    // One design point is 2 x 1.125 = 2.25 pixels. ccsp adds the lower band of 100: 240 x 2.25 +
    // 100 = 640. cclp leaves the band out, and cchp measures down from the window's top, so 470
    // lies 22.5 below 1280. ccfp stretches each axis by its own factor and reaches the corners.
    // cctp divides by 2.25 and ccop by 1.125.
    struct Case {
        const char* name;
        Point got;
        Point want;
    } cases[] = {
        {"ccsp centre", tall.ccsp(160, 240), {360, 640}},
        {"ccsp corner", tall.ccspZero(), {0, 640 - 540}},
        {"ccsp top right", tall.ccsp(320, 480), {720, 640 + 540}},
        {"cclp", tall.cclp(0, 10), {0, 22.5f}},
        {"cchp", tall.cchp(160, 480), {360, 1280}},
        {"cchp below top", tall.cchp(160, 470), {360, 1280 - 22.5f}},
        {"ccfp", tall.ccfp(0, 0), {0, 0}},
        {"ccfp top", tall.ccfp(320, 480), {720, 1280}},
        {"ccnp", Common::ccnp(28, 26), {56, 52}},
        {"rccnp", Common::rccnp(56, 52), {28, 26}},
        {"cctp", tall.cctp(225, 45), {100, 20}},
        {"ccop", tall.ccop(112.5f, 225), {100, 200}},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(c.got.x, c.want.x) << c.name;
        EXPECT_FLOAT_EQ(c.got.y, c.want.y) << c.name;
    }
    EXPECT_EQ(tall.ccss(10, 20), Size(22.5f, 45));
    // The origin is converted like ccsp, with the band; the size is only scaled.
    EXPECT_EQ(tall.ccsr(160, 240, 10, 20), Rect(360, 640, 22.5f, 45));
    EXPECT_EQ(Common::ccnr(1, 2, 3, 4), Rect(2, 4, 6, 8));
    EXPECT_EQ(tall.centerPoint(), Point(360, 640));
    EXPECT_EQ(tall.halfSize(), Size(360, 640));
}

TEST(CommonRandom, LinearCongruentialSequence) {
    // Each step outputs bits 16 to 30 of the new state: 3554416254 / 65536 is 54236, which modulo
    // 32768 leaves 21468. Results therefore stay within 0 to 32767, as the loop below checks.
    Common::srand(0);
    // state 12345 -> 0, then 12345*1103515245+12345 mod 2^32 = 3554416254 -> 21468
    EXPECT_EQ(Common::rand(), 0);
    EXPECT_EQ(Common::rand(), 21468);
    Common::srand(3483);
    int first[8];
    for (int& v : first) v = Common::rand();
    Common::srand(3483);
    for (int v : first) EXPECT_EQ(Common::rand(), v);
    for (int i = 0; i < 1000; ++i) {
        int v = Common::rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

}  // namespace

namespace {

TEST(CommonOthers, LogObjectWrapsTheValueAsDic) {
    auto value = Dictionary::create();
    value->setText("score", "10");
    LogCapture capture;
    Common::logObject("result", value.get());
    ASSERT_EQ(capture.lines().size(), 1u);
    const std::string& line = capture.lines()[0];
    // rfind with position 0 can match only at the start, so this tests the prefix of the line.
    EXPECT_EQ(line.rfind("result:{", 0), 0u) << line;
    EXPECT_NE(line.find("\"dic\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"score\""), std::string::npos) << line;
    // This second capture takes Info and above, so an empty result shows that logObject writes
    // below that level.
    LogCapture runWithoutVerbose(LogLevel::Info);
    Common::logObject("result", value.get());
    EXPECT_TRUE(runWithoutVerbose.lines().empty()) << "a debug line";
    EXPECT_TRUE(Common::isDictionary(value.get()));
    EXPECT_FALSE(Common::isDictionary(String::create("x").get()));
    EXPECT_FALSE(Common::isDictionary(nullptr));
}

}  // namespace
