/*
 * Writes trees with PlistWriter and reads them back with PropertyList, and reads hand-written XML
 * as well. Between them the tests fix the exact text of a settings file, the order of its keys,
 * the conversion of numbers and booleans to texts, and the null result for input that holds no
 * usable dictionary.
 */
#include <gtest/gtest.h>

#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"
#include "engine/core/PlistWriter.h"
#include "engine/core/PropertyList.h"
#include "engine/core/String.h"
#include "engine/core/Values.h"

namespace {

// Builds a tree with the awkward cases for a round trip: keys out of alphabetical order (zulu
// before gold, WW before AA), characters that XML must escape, a nested array and dictionary, and
// text outside ASCII.
RefPtr<Dictionary> sampleTree() {
    auto root = Dictionary::create();
    root->setText("zulu", "last letter first");
    root->setText("markup", "a < b && c > d");
    root->setInt("gold", 2000);
    auto list = Array::create();
    for (const char* s : {"1", "0", "0"}) list->addString(s);
    root->setObject(list, "KSA");
    auto inner = Dictionary::create();
    inner->setText("WW", "0");
    inner->setText("AA", "3");
    root->setObject(inner, "AD");
    root->setText("korean", "하트를 보냈습니다");
    return root;
}

} // namespace

TEST(PropertyList, SettingsWriterOutputReadsBackEqualInKeyOrder) {
    auto root = sampleTree();
    auto back = PropertyList::dictionaryFromText(PlistWriter::document(root.get()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(Values::equal(root.get(), back.get())) << Values::describe(back.get());
}

TEST(PropertyList, SettingsWriterHasExactLayout) {
    auto status = Dictionary::create();
    status->setText("fFxMute", "0");
    status->setText("fBgmMute", "0");
    // The comparison is byte for byte: no indentation, a line break after every element, and
    // fFxMute before fBgmMute because it was set first.
    EXPECT_EQ(PlistWriter::document(status.get()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n<key>fFxMute</key>\n<string>0</string>\n"
              "<key>fBgmMute</key>\n<string>0</string>\n</dict>\n</plist>\n");
}

TEST(PropertyList, ScalarsBecomeTexts) {
    auto d = PropertyList::dictionaryFromText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>i</key><integer>-12</integer><key>r</key><real>0.5</real>"
        "<key>t</key><true/><key>f</key><false/><key>s</key><string>x</string></dict></plist>");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->textForKey("i"), "-12");
    EXPECT_EQ(d->textForKey("r"), "0.5");
    EXPECT_EQ(d->textForKey("t"), "1");
    EXPECT_EQ(d->textForKey("f"), "0");
    // The keys keep the order of the document; sorted, f would come first.
    EXPECT_EQ(d->allKeys(), (std::vector<std::string>{"i", "r", "t", "f", "s"}));
}

TEST(PropertyList, MalformedInputGivesNull) {
    // The inputs fail in different ways: empty, not a list, cut off, wrongly closed, and binary
    // without room for a trailer. The last one is well-formed, but its root is an array, so there
    // is no dictionary to return.
    const char* cases[] = {
        "",
        "not a plist at all",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>x</dict></plist>",
        "bplist00\x01\x02\x03",
        "<plist><array><string>only an array</string></array></plist>",
    };
    for (const char* text : cases) EXPECT_FALSE(PropertyList::dictionaryFromText(text)) << text;
    // A file that cannot be opened gives null too, just like unreadable content.
    EXPECT_FALSE(PropertyList::dictionaryFromFile("/nonexistent/file.plist"));
}
