/*
 * Checks the scan that judges a property list before the plist library parses it. Helpers build
 * binary and XML lists byte by byte, including ones that a normal writer would not produce: very
 * deep, self-referring, shared or with wrong offsets. The tests then look at the message from
 * PropertyListScan::problem() or at the result and log of PropertyList::parse(). The last test
 * writes an ordinary list with the library itself, to show that the scan lets it through and that
 * its values read back.
 */
#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/PropertyList.h"
#include "engine/core/PropertyListScan.h"
#include "engine/core/String.h"
#include "engine/core/Values.h"
#include "engine/platform/Log.h"

namespace {

// Appends the lowest bytes of v with the highest of them first, as binary property lists store
// numbers: 1 in 4 bytes becomes 00 00 00 01.
void putBE(std::string& out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// A binary list of count objects with 4-byte offsets and references; object(i) gives its bytes.
template <class Object>
std::string binaryList(std::uint64_t count, Object object) {
    std::string data = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Offsets count from the start of the data, so the first object sits at 8, right behind
        // the magic text.
        offsets.push_back(data.size());
        data += object(i);
    }
    std::uint64_t table = data.size();
    for (auto offset : offsets) putBE(data, offset, 4);
    // Here the 32-byte trailer starts: six zero bytes, the size of an offset, the size of a
    // reference, then the object count, the index of the root object and the position of the
    // offset table.
    data += std::string(6, '\0');
    data += '\x04';
    data += '\x04';
    putBE(data, count, 8);
    putBE(data, 0, 8);
    putBE(data, table, 8);
    return data;
}

// Arrays nested depth levels deep: object i holds object i + 1; the last is empty.
std::string nestedBinary(std::uint64_t depth) {
    // With depth 3, object 0 refers to 1, object 1 refers to 2, and object 2 is the empty array.
    // In the marker byte the high half a means array and the low half is the number of elements.
    return binaryList(depth, [depth](std::uint64_t i) {
        std::string o;
        if (i + 1 == depth) return std::string("\xa0", 1);
        o += '\xa1';
        putBE(o, i + 1, 4);
        return o;
    });
}

// Writes all opening texts first and then all closing ones. With an empty close and a self-closing
// element the elements stand side by side and do not nest.
std::string nestedXml(int depth, const char* open, const char* close) {
    std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < depth; ++i) text += open;
    for (int i = 0; i < depth; ++i) text += close;
    return text + "</plist>";
}

} // namespace

TEST(PropertyListScan, DeepNestingIsRefusedBeforeTheLibraryRecurses) {
    struct Case {
        const char* what;
        std::string text;
        bool accepted;
    };
    // The boundary cases are built from the constant, so they still test the exact edge when the
    // limit changes.
    const int limit = PropertyListScan::kMaxDepth;
    const Case cases[] = {
        {"XML arrays at the limit", nestedXml(limit, "<array>", "</array>"), true},
        {"XML arrays past the limit", nestedXml(limit + 1, "<array>", "</array>"), false},
        {"XML 180000 deep", nestedXml(180000, "<array>", "</array>"), false},
        {"XML dictionaries 180000 deep", nestedXml(180000, "<dict><key>k</key>", "</dict>"), false},
        {"XML empty elements do not nest", nestedXml(1000, "<array/>", ""), true},
        {"binary at the limit", nestedBinary(limit), true},
        {"binary past the limit", nestedBinary(limit + 1), false},
        {"binary 100000 deep", nestedBinary(100000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_EQ(PropertyList::parse(c.text) != nullptr, c.accepted);
        // The message tells a refusal for depth from other failures to parse, and an accepted list
        // must not log it.
        EXPECT_EQ(log.contains("nested too deeply"), !c.accepted);
    }
}

TEST(PropertyListScan, SharedAndSelfReferringBinaryObjectsAreRefused) {
    // Each array refers twice to the next: 40 objects that expand to 2^40 values.
    std::string shared = binaryList(41, [](std::uint64_t i) {
        // 51 marks an ASCII string of one character, here the x. This last object ends the chain
        // of 40 arrays.
        if (i == 40) return std::string("\x51x", 2);
        std::string o = "\xa2";
        putBE(o, i + 1, 4);
        putBE(o, i + 1, 4);
        return o;
    });
    // The length is given because the bytes contain zeros, which would otherwise end the string
    // early. Reference 0 is the array itself; in the next list reference 7 points past the only
    // object.
    std::string cycle = binaryList(1, [](std::uint64_t) { return std::string("\xa1\0\0\0\0", 5); });
    std::string outOfRange = binaryList(1, [](std::uint64_t) { return std::string("\xa1\0\0\0\x07", 5); });
    EXPECT_STREQ(PropertyListScan::problem(shared), "too many values");
    EXPECT_STREQ(PropertyListScan::problem(cycle), "a binary property list refers to itself");
    EXPECT_STREQ(PropertyListScan::problem(outOfRange), "malformed binary property list");
    EXPECT_STREQ(PropertyListScan::problem("bplist00"), "truncated binary property list");
    // A trailer whose offset table would start inside the trailer itself (found by fuzzing).
    std::string tableInTrailer = binaryList(1, [](std::uint64_t) { return std::string("\x51x", 2); });
    // The last byte is the lowest one of the table position. The list has 46 bytes, so the
    // position becomes 26, while the trailer begins at 14.
    tableInTrailer[tableInTrailer.size() - 1] = static_cast<char>(tableInTrailer.size() - 20);
    EXPECT_STREQ(PropertyListScan::problem(tableInTrailer), "malformed binary property list");
}

TEST(PropertyListScan, BinaryListsTheLibraryWritesReadBackEqual) {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "name", plist_new_string("하트"));
    plist_dict_set_item(root, "gold", plist_new_uint(2000));
    plist_dict_set_item(root, "scale", plist_new_real(1.5));
    plist_dict_set_item(root, "on", plist_new_bool(1));
    plist_t list = plist_new_array();
    // The third text is longer than the marker byte can express, so its length is stored
    // separately and the scan has to follow that form as well.
    for (const char* s : {"1", "0", "a longer text of more than fifteen characters"})
        plist_array_append_item(list, plist_new_string(s));
    plist_dict_set_item(root, "KSA", list);
    char* raw = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &raw, &length);
    // The dictionary owns the items set into it, so freeing the root frees the whole tree. The
    // written bytes are a separate buffer.
    plist_free(root);
    ASSERT_TRUE(raw);
    std::string binary(raw, length);
    std::free(raw);

    // A null result means that the scan found nothing to object to.
    EXPECT_EQ(PropertyListScan::problem(binary), nullptr);
    auto dict = PropertyList::dictionaryFromText(binary);
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->textForKey("name"), "하트");
    EXPECT_EQ(dict->textForKey("gold"), "2000");
    EXPECT_EQ(dict->textForKey("scale"), "1.5");
    EXPECT_EQ(dict->textForKey("on"), "1");
    ASSERT_TRUE(dict->arrayForKey("KSA"));
    EXPECT_EQ(dict->arrayForKey("KSA")->count(), 3u);
}
