/*
 * Converts dictionaries to JSON text and back and checks that nothing changes on the way. It also
 * pins how JSON scalars turn into the texts a Dictionary holds, and that bad input gives null.
 */
#include <gtest/gtest.h>

#include "engine/core/Array.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/core/String.h"
#include "engine/core/Values.h"

TEST(JsonDictionaryConverter, RoundTripKeepsKeyOrderAndTexts) {
    auto root = Dictionary::create();
    root->setText("V", "1");
    // Quote, backslash and line break are characters that JSON must escape, so this text fails to
    // come back if either direction misses one.
    root->setText("quote", "say \"hi\" \\ back\nslash");
    auto list = Array::create();
    auto entry = Dictionary::create();
    entry->setText("isPurchased", "0");
    entry->setText("itemLevel", "2");
    list->addObject(entry);
    root->setObject(list, "itemStatusArray");
    root->setText("gold", "2000");

    std::string json = JsonDictionaryConverter::toJson(root.get());
    // Pins the layout too: each key starts a new line after a tab, and another tab follows the
    // colon.
    EXPECT_NE(json.find("\n\t\"V\":\t\"1\""), std::string::npos) << json;
    auto back = JsonDictionaryConverter::dictionaryFromJson(json);
    ASSERT_TRUE(back);
    EXPECT_TRUE(Values::equal(root.get(), back.get())) << Values::describe(back.get());
}

TEST(JsonDictionaryConverter, ScalarsBecomeDecimalTexts) {
    // 4000000000 does not fit a signed 32-bit integer, so it must not pass through one. A null
    // value leaves its key out altogether.
    auto d = JsonDictionaryConverter::dictionaryFromJson(
        R"({"n": 42, "neg": -3, "big": 4000000000, "r": 2.5, "t": true, "f": false, "z": null})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->textForKey("n"), "42");
    EXPECT_EQ(d->textForKey("neg"), "-3");
    EXPECT_EQ(d->textForKey("big"), "4000000000");
    EXPECT_EQ(d->textForKey("r"), "2.5");
    EXPECT_EQ(d->textForKey("t"), "1");
    EXPECT_EQ(d->textForKey("f"), "0");
    EXPECT_FALSE(d->hasKey("z"));
}

TEST(JsonDictionaryConverter, MalformedOrNonObjectGivesNull) {
    const char* cases[] = {"", "{", "{\"a\": }", "[1, 2]", "\"text\"", "{\"a\": 1,}", "nul", "{\"a\":\"\\u12\"}"};
    for (const char* text : cases) EXPECT_FALSE(JsonDictionaryConverter::dictionaryFromJson(text)) << text;
    // 5000 open brackets must end in a null result and not in an exhausted stack.
    std::string deep(5000, '[');
    EXPECT_FALSE(JsonDictionaryConverter::parse(deep));
}
