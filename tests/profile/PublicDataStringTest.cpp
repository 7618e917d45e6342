/*
 * Checks the text form of public profile data in both directions: a string read into a nested
 * dictionary, and a dictionary written back as ten fields that each end in a bar. Tables of
 * hand-made cases pin the limits on field length, message length and where the last field may
 * start. A seeded generator then takes accepted strings through read, write and read again. The
 * last test covers the reader's optional third argument, a dictionary already held, which is
 * returned itself when it matches the text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>

#include "engine/core/Values.h"
#include "profile/ProfileDefaults.h"
#include "profile/PublicDataString.h"

namespace {

// Differs from the colours written in the parse cases, so a 7 read back there can only come from
// the default.
constexpr int kDefaultColor = 7;

// The fields in the order they follow the marker in the text. wc is the colour after the default
// has been applied, so it may differ from what the text says.
struct Parsed {
    std::string version, ki, ww, wt, wg, wh, wc, wp, msg;
};

struct ParseCase {
    const char* what;
    std::string text;
    std::optional<Parsed> expected;  // nullopt: not a public data string
};

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// Two limits meet here: a message may have 99 characters, and the last field may start no later
// than offset 100. With 82 nines the prefix is 5 + 82 + 13 = 100 characters and is accepted; with
// 83 it is 101 and the whole string is refused, though its message is a single letter.
const ParseCase kParseCases[] = {
    {"every field", "AD|1|2|0|3|0|0|0|4|hello|", Parsed{"1", "2", "0", "3", "0", "0", "7", "4", "hello"}},
    {"own colour kept", "AD|1|0|5|6|8|9|2|3||", Parsed{"1", "0", "5", "6", "8", "9", "2", "3", ""}},
    {"empty or junk colour takes the default", "AD|1|0|0|0|0|0|x|1|m|", Parsed{"1", "0", "0", "0", "0", "0", "7", "1", "m"}},
    {"leading quote skipped", "\"AD|1|0|0|0|0|0|0|1|q|\"", Parsed{"1", "0", "0", "0", "0", "0", "7", "1", "q"}},
    {"message cut at a bar", "AD|1|0|0|0|0|0|0|1|a|b|c|", Parsed{"1", "0", "0", "0", "0", "0", "7", "1", "a"}},
    {"99-character message accepted", "AD|1|0|0|0|0|0|0|1|" + repeat('m', 99) + "|",
     Parsed{"1", "0", "0", "0", "0", "0", "7", "1", repeat('m', 99)}},
    {"other version still parsed (the loader rejects it)", "AD|2|0|0|0|0|0|0|1||",
     Parsed{"2", "0", "0", "0", "0", "0", "7", "1", ""}},
    {"wrong marker", "XD|1|0|0|0|0|0|0|1|hello|", std::nullopt},
    {"marker must be exact", "ADX|1|0|0|0|0|0|0|1|hello|", std::nullopt},
    {"only nine bars", "AD|1|0|0|0|0|0|0|1|hello", std::nullopt},
    {"empty text", "", std::nullopt},
    {"100-character message", "AD|1|0|0|0|0|0|0|1|" + repeat('m', 100) + "|", std::nullopt},
    {"last field starting 101 characters in", "AD|1|" + repeat('9', 83) + "|0|0|0|0|0|1|m|", std::nullopt},
    {"last field starting exactly at 100", "AD|1|" + repeat('9', 82) + "|0|0|0|0|0|1|m|",
     Parsed{"1", repeat('9', 82), "0", "0", "0", "0", "7", "1", "m"}},
};

} // namespace

TEST(PublicDataStringTest, ParsesOnlyValidPublicDataStrings) {
    for (const auto& c : kParseCases) {
        SCOPED_TRACE(c.what);
        RefPtr<Dictionary> dic = PublicDataString::parse(c.text, kDefaultColor);
        // A refused string gives null rather than a partly filled dictionary; the loop moves on
        // here because the checks below dereference both the result and the expectation.
        if (!c.expected) {
            EXPECT_EQ(dic, nullptr) << Values::describe(dic.get());
            continue;
        }
        ASSERT_NE(dic, nullptr);
        const Parsed& e = *c.expected;
        const Dictionary* ad = dic->dictionaryForKey("AD");
        const Dictionary* pd = dic->dictionaryForKey("PD");
        ASSERT_TRUE(ad && pd);
        EXPECT_EQ(dic->textForKey("version"), e.version);
        EXPECT_EQ(dic->textForKey("KI"), e.ki);
        EXPECT_EQ(ad->textForKey("WW"), e.ww);
        EXPECT_EQ(ad->textForKey("WT"), e.wt);
        EXPECT_EQ(ad->textForKey("WG"), e.wg);
        EXPECT_EQ(ad->textForKey("WH"), e.wh);
        EXPECT_EQ(ad->textForKey("WC"), e.wc);
        EXPECT_EQ(pd->textForKey("WP"), e.wp);
        EXPECT_EQ(dic->textForKey("st_msg"), e.msg);
    }
}

TEST(PublicDataStringTest, GetValueReadsUpToTheBarWithinTheFieldBuffer) {
    char field[kPublicFieldBufferSize];
    const char* text = "abc|rest";
    // The result points just past the bar, ready for reading the next field: "abc|" is four
    // characters, so text + 4 is the start of "rest".
    EXPECT_EQ(getValue(field, text), text + 4);
    EXPECT_STREQ(field, "abc");
    EXPECT_EQ(getValue(field, "no bar"), nullptr);
    std::string longest = repeat('x', 99) + "|";
    EXPECT_NE(getValue(field, longest.c_str()), nullptr);
    // One character more than the longest field: it is refused with null, not cut to fit.
    std::string tooLong = repeat('x', 100) + "|";
    EXPECT_EQ(getValue(field, tooLong.c_str()), nullptr);
}

TEST(PublicDataStringTest, WritesTenBarredFields) {
    // The argument becomes the colour, the eighth field, which is why 4 stands there in the text.
    auto dic = ProfileDefaults::publicDic(4);
    EXPECT_EQ(PublicDataString::format(dic), "AD|1|0|0|0|0|0|4|1||");
    // Quotes inside a message are written as they are, without escaping.
    dic->setText("st_msg", "hi \"you\"");
    dic->setText("KI", "2");
    EXPECT_EQ(PublicDataString::format(dic), "AD|1|2|0|0|0|0|4|1|hi \"you\"|");
    EXPECT_EQ(PublicDataString::format(nullptr), "");
}

// The limit counts bytes, not characters, and a character that would cross it is dropped whole.
// Forty three-byte characters are cut to 33, exactly 99 bytes; sixty two-byte ones are cut to 49,
// or 98 bytes, because the 99th byte would be half a character.
TEST(PublicDataStringTest, StatusMessagesAreKeptToWhatTheStringCanCarry) {
    struct Case {
        const char* what;
        std::string text;
        std::string stored;
    };
    const std::string korean = "가";  // three bytes
    std::string koreanLong;
    for (int i = 0; i < 40; ++i) koreanLong += korean;
    const Case cases[] = {
        {"plain", "hello", "hello"},
        {"bar ends it", "a|b", "a"},
        {"NUL ends it", std::string("a\0b", 3), "a"},
        {"longest", repeat('m', 99), repeat('m', 99)},
        {"too long", repeat('m', 150), repeat('m', 99)},
        {"never half a character", koreanLong, koreanLong.substr(0, 99)},
        {"two-byte characters", [] { std::string s; for (int i = 0; i < 60; ++i) s += "\xC3\xA9"; return s; }(),
         [] { std::string s; for (int i = 0; i < 49; ++i) s += "\xC3\xA9"; return s; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string stored = PublicDataString::storableStatusMessage(c.text);
        EXPECT_EQ(stored, c.stored);
        // Whatever is stored comes back unchanged.
        auto dic = ProfileDefaults::publicDic(1);
        // The raw text is set here, not the trimmed one, so the writer has to apply the same
        // trimming itself for the round trip to give c.stored.
        dic->setText("st_msg", c.text);
        RefPtr<Dictionary> back = PublicDataString::parse(PublicDataString::format(dic), 1);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->textForKey("st_msg"), c.stored);
    }
}

// Any string the reader accepts, once read, is written back as a string the reader accepts again,
// with every field reading as it did.
TEST(PublicDataStringTest, WhateverTheReaderAcceptsTheWriterWritesReadably) {
    // The fixed seed makes a failing string come up again on the next run.
    std::mt19937 random(20261224);
    // Has no bar, so the number of fields stays at ten. The last three bytes form one character
    // but are drawn singly, so messages also contain broken UTF-8.
    const std::string alphabet = "0123456789-+ KKabc\"\xEA\xB0\x80";
    auto field = [&](std::size_t most) {
        std::string text;
        std::size_t length = std::uniform_int_distribution<std::size_t>(0, most)(random);
        while (text.size() < length) text += alphabet[random() % alphabet.size()];
        return text;
    };
    // Numeric fields are compared by value, since random text such as "+5" or "05" may be spelled
    // differently once written.
    auto intOf = [](const Dictionary* dic, const char* key) { return dic->intForKey(key); };
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = std::string(round % 7 == 0 ? "\"" : "") + "AD|";
        // Field widths skewed long so that many strings sit near the reader's limits.
        for (int k = 1; k < 9; ++k) text += field(round % 3 == 0 ? 30 : 8) + "|";
        // Lengths run from 0 to 110, so some messages pass the 99-character limit and are refused.
        // In rounds with short fields the message starts at offset 76 at the latest (a quote,
        // "AD|" and eight fields of 9), so the offset limit matters just in the rounds with fields
        // of up to 30.
        text += field(110) + "|";
        RefPtr<Dictionary> read = PublicDataString::parse(text, kDefaultColor);
        if (!read) continue;
        ++accepted;
        std::string written = PublicDataString::format(read);
        RefPtr<Dictionary> again = PublicDataString::parse(written, kDefaultColor);
        ASSERT_NE(again, nullptr) << text << "\nwritten as\n" << written;
        // The version may be changed on writing, so it is compared with its storable form instead
        // of the text first read.
        EXPECT_EQ(again->textForKey("version"), PublicDataString::storableVersion(read->textForKey("version")));
        EXPECT_EQ(intOf(again.get(), "KI"), intOf(read.get(), "KI")) << text;
        for (const char* key : {"WW", "WT", "WG", "WH", "WC"})
            EXPECT_EQ(intOf(again->dictionaryForKey("AD"), key), intOf(read->dictionaryForKey("AD"), key)) << key;
        EXPECT_EQ(intOf(again->dictionaryForKey("PD"), "WP"), intOf(read->dictionaryForKey("PD"), "WP"));
        EXPECT_EQ(again->textForKey("st_msg"), read->textForKey("st_msg")) << text;
    }
    // Refused strings are skipped above, so without this floor the test could pass having compared
    // almost nothing.
    EXPECT_GT(accepted, 1000) << "the generator must mostly make strings the reader accepts";
}

// The held dictionary is compared whole, including keys the text has no field for, and with the
// default colour applied: under default 8 the same text reads as colour 8, no longer the 7 that is
// held.
TEST(PublicDataStringTest, ADictionaryIsKeptOnlyWhenItHoldsExactlyWhatTheTextReads) {
    const std::string held = "AD|1|2|23|18|0|8|0|4|hi|";  // colour 0: the default
    struct Case {
        const char* what;
        std::string text;
        int defaultColor;
        std::function<void(Dictionary&)> changeHeld;
        bool kept;
    };
    const Case cases[] = {
        {"the same text", held, kDefaultColor, {}, true},
        {"a field changed", "AD|1|2|23|18|0|9|0|4|hi|", kDefaultColor, {}, false},
        {"another default colour", held, kDefaultColor + 1, {}, false},
        {"a change that was not saved", held, kDefaultColor,
         [](Dictionary& d) { d.dictionaryForKey("AD")->setText("WW", "1"); }, false},
        {"a key more", held, kDefaultColor, [](Dictionary& d) { d.setText("extra", "1"); }, false},
        {"a key less", held, kDefaultColor, [](Dictionary& d) { d.dictionaryForKey("PD")->removeObjectForKey("WP"); }, false},
    };
    for (const Case& c : cases) {
        // Parsed anew for each case, because changeHeld alters it in place.
        RefPtr<Dictionary> current = PublicDataString::parse(held, kDefaultColor);
        ASSERT_TRUE(current);
        // Cases without a change hold an empty function, and calling that would throw.
        if (c.changeHeld) c.changeHeld(*current);
        RefPtr<Dictionary> read = PublicDataString::parse(c.text, c.defaultColor, current);
        ASSERT_TRUE(read) << c.what;
        // Compares the pointers, not the contents: kept means the very same object came back.
        EXPECT_EQ(read == current, c.kept) << c.what;
        // Whichever object is returned, it must write out like one parsed with nothing held.
        EXPECT_EQ(PublicDataString::format(read.get()), PublicDataString::format(PublicDataString::parse(c.text, c.defaultColor).get()))
            << c.what;
    }
    // Broken text gives null even when a good dictionary is held; the reader does not fall back to
    // it.
    EXPECT_FALSE(PublicDataString::parse("broken", kDefaultColor, PublicDataString::parse(held, kDefaultColor)));
}
