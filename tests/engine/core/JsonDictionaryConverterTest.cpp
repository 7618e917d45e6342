/*
 * Checks the conversion between JSON text and trees of dictionaries, arrays and texts, in both
 * directions. Reading flattens scalars to text, drops nulls and gives null for input that is
 * malformed or whose root is not an object. A reader may also pass in a dictionary it already has,
 * which is returned itself when the text would produce the same content.
 */
#include <gtest/gtest.h>

#include "engine/core/Array.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/core/String.h"
#include "engine/core/Values.h"

TEST(JsonDictionaryConverter, RoundTripKeepsKeyOrderAndTexts) {
    auto root = Dictionary::create();
    root->setText("V", "1");
    // Quote, backslash and newline must be escaped on writing and restored on reading.
    root->setText("quote", "say \"hi\" \\ back\nslash");
    auto list = Array::create();
    auto entry = Dictionary::create();
    entry->setText("isPurchased", "0");
    entry->setText("itemLevel", "2");
    list->addObject(entry);
    root->setObject(list, "itemStatusArray");
    root->setText("gold", "2000");

    std::string json = JsonDictionaryConverter::toJson(root.get());
    // Pins the layout: a line per member, indented by a tab, with another tab after the colon.
    EXPECT_NE(json.find("\n\t\"V\":\t\"1\""), std::string::npos) << json;
    auto back = JsonDictionaryConverter::dictionaryFromJson(json);
    ASSERT_TRUE(back);
    EXPECT_TRUE(Values::equal(root.get(), back.get())) << Values::describe(back.get());
}

// The value 4000000000 exceeds the signed 32-bit maximum of 2147483647, so it shows that large
// integers are not wrapped. Booleans become "1" and "0", and a null member leaves no key behind.
TEST(JsonDictionaryConverter, ScalarsBecomeDecimalTexts) {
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
    // The array and the plain string are valid JSON but have no object at the root. The last case
    // has two hex digits where the escape needs four.
    const char* cases[] = {"", "{", "{\"a\": }", "[1, 2]", "\"text\"", "{\"a\": 1,}", "nul", "{\"a\":\"\\u12\"}"};
    for (const char* text : cases) EXPECT_FALSE(JsonDictionaryConverter::dictionaryFromJson(text)) << text;
    // Nesting this deep could exhaust the stack of a parser that recurses without a limit, so it
    // must end as an ordinary failure.
    std::string deep(5000, '[');
    EXPECT_FALSE(JsonDictionaryConverter::parse(deep));
}

// The comparison is on converted content, so true matches "1", 7 matches "7" and a null matches an
// absent key. Key order, key count and element count all matter.
TEST(JsonDictionaryConverter, ADictionaryIsKeptOnlyWhenItHoldsExactlyWhatTheTextReads) {
    const std::string held = R"({"V":"1","on":true,"n":7,"skip":null,"list":[{"A":"1"},"x",null],"gold":"2000"})";
    struct Case {
        const char* what;
        std::string text;
        bool kept;
    };
    // The repeated key ends on the held value "2000" and is still not kept.
    const Case cases[] = {
        {"the same text", held, true},
        {"written another way", R"({"V":"1","on":"1","n":"7","list":[{"A":"1"},"x"],"gold":"2000"})", true},
        {"a text changed", R"({"V":"1","on":true,"n":7,"list":[{"A":"1"},"x"],"gold":"2001"})", false},
        {"a nested text changed", R"({"V":"1","on":true,"n":7,"list":[{"A":"2"},"x"],"gold":"2000"})", false},
        {"keys in another order", R"({"on":true,"V":"1","n":7,"list":[{"A":"1"},"x"],"gold":"2000"})", false},
        {"a key more", R"({"V":"1","on":true,"n":7,"list":[{"A":"1"},"x"],"gold":"2000","dia":"1"})", false},
        {"a key less", R"({"V":"1","on":true,"n":7,"list":[{"A":"1"},"x"]})", false},
        {"an element more", R"({"V":"1","on":true,"n":7,"list":[{"A":"1"},"x","y"],"gold":"2000"})", false},
        {"a repeated key", R"({"V":"1","on":true,"n":7,"list":[{"A":"1"},"x"],"gold":"1","gold":"2000"})", false},
        {"a number for a text", R"({"V":1,"on":true,"n":7,"list":[{"A":"1"},"x"],"gold":"2000"})", true},
        {"an object for a text", R"({"V":{},"on":true,"n":7,"list":[{"A":"1"},"x"],"gold":"2000"})", false},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so no case sees a dictionary touched by an earlier one.
        RefPtr<Dictionary> current = JsonDictionaryConverter::dictionaryFromJson(held);
        ASSERT_TRUE(current);
        RefPtr<Dictionary> read = JsonDictionaryConverter::dictionaryFromJson(c.text, current);
        ASSERT_TRUE(read) << c.what;
        EXPECT_EQ(read == current, c.kept) << c.what;
        // Kept or not, the result reads as a fresh conversion does.
        EXPECT_EQ(JsonDictionaryConverter::toCompactJson(read.get()),
                  JsonDictionaryConverter::toCompactJson(JsonDictionaryConverter::dictionaryFromJson(c.text).get()))
            << c.what;
    }
    // A dictionary passed in is no fallback: a root that is not an object still gives null.
    EXPECT_FALSE(JsonDictionaryConverter::dictionaryFromJson("[1]", JsonDictionaryConverter::dictionaryFromJson(held)));
}
