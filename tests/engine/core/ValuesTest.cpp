/*
 * Covers the value containers: reading texts as numbers, defaults for missing or wrongly typed
 * entries, key order, deep copies and reference counting. The containers hold shared references,
 * so the copy test changes a nested value and looks at both trees.
 */
#include <gtest/gtest.h>

#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"
#include "engine/core/String.h"
#include "engine/core/Values.h"

TEST(Values, NumbersReadLikeTheCLibrary) {
    // The longest number at the start counts and the rest is ignored, so 12abc gives 12. As an
    // integer 3.5 is cut to 3, a leading blank is skipped, and a text without a number gives 0.
    struct Case {
        const char* text;
        int asInt;
        float asFloat;
    } cases[] = {{"42", 42, 42.0f}, {"-7", -7, -7.0f}, {"3.5", 3, 3.5f}, {"", 0, 0.0f},
                 {"junk", 0, 0.0f}, {"12abc", 12, 12.0f}, {" 8", 8, 8.0f}};
    for (const auto& c : cases) {
        auto d = Dictionary::create();
        d->setText("k", c.text);
        EXPECT_EQ(d->intForKey("k"), c.asInt) << c.text;
        EXPECT_FLOAT_EQ(d->floatForKey("k"), c.asFloat) << c.text;
    }
}

TEST(Values, MissingOrNonTextValuesReadAsZero) {
    auto d = Dictionary::create();
    // The key exists but holds an array, so the getters for other types must fall back to their
    // defaults and not misread it.
    d->setObject(Array::create(), "list");
    EXPECT_EQ(d->intForKey("absent"), 0);
    EXPECT_EQ(d->intForKey("list"), 0);
    EXPECT_EQ(d->textForKey("list"), "");
    EXPECT_EQ(d->dictionaryForKey("list"), nullptr);
    auto a = Array::create();
    EXPECT_EQ(a->intAtIndex(3), 0);
    EXPECT_EQ(a->objectAtIndex(0), nullptr);
}

TEST(Values, DictionaryKeepsInsertionOrderAndPlaceOnReplace) {
    auto d = Dictionary::create();
    for (const char* k : {"zeta", "alpha", "mid", "beta"}) d->setText(k, k);
    // Setting an existing key replaces its value in place, so alpha stays second; removing mid
    // closes the gap.
    d->setInt("alpha", 5);
    d->removeObjectForKey("mid");
    EXPECT_EQ(d->allKeys(), (std::vector<std::string>{"zeta", "alpha", "beta"}));
    EXPECT_EQ(d->intForKey("alpha"), 5);
}

TEST(Values, DeepCopyIsIndependentAndEqual) {
    auto inner = Dictionary::create();
    inner->setText("a", "1");
    auto list = Array::create();
    list->addObject(inner);
    auto root = Dictionary::create();
    root->setObject(list, "list");
    auto copy = Values::deepCopyAs<Dictionary>(root.get());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(Values::equal(root.get(), copy.get()));
    // The change is made two levels down, because a shallow copy would still share the inner
    // dictionary and alter the original with it.
    copy->arrayForKey("list")->dictionaryAtIndex(0)->setText("a", "2");
    EXPECT_EQ(inner->textForKey("a"), "1");
    EXPECT_FALSE(Values::equal(root.get(), copy.get()));
}

TEST(Values, RefPtrReleasesTheLastReference) {
    // Reports its own destruction through a flag, which must therefore outlive it; gone is
    // declared outside the block for that reason.
    struct Probe : Ref {
        bool* gone;
        explicit Probe(bool* g) : gone(g) {}
        ~Probe() override { *gone = true; }
    };
    bool gone = false;
    {
        RefPtr<Probe> a = makeRef<Probe>(&gone);
        RefPtr<Ref> b = a;
        EXPECT_EQ(a->referenceCount(), 2);
        // The count drops from 2 to 1, so b still keeps the object alive until the block ends.
        a = nullptr;
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);
}
