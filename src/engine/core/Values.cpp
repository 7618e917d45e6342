/*
 * Recursive walks over value trees that copy, compare or print them. Each one tests for String,
 * Array and Dictionary in turn, calls itself on the children, and ends with a fallback for null or
 * any other object.
 */
#include "engine/core/Values.h"

#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"
#include "engine/core/String.h"

RefPtr<Ref> Values::deepCopy(const Ref* value) {
    if (!value) return nullptr;
    if (auto s = refCast<String>(value)) return String::create(s->str());
    if (auto a = refCast<Array>(value)) {
        auto copy = Array::createWithCapacity(a->count());
        // A null item copies to null, and a value held in two places becomes two separate copies.
        for (const auto& item : *a) copy->addObject(deepCopy(item.get()));
        return copy;
    }
    if (auto d = refCast<Dictionary>(value)) {
        auto copy = Dictionary::create();
        for (const auto& key : d->allKeys()) copy->setObject(deepCopy(d->objectForKey(key)), key);
        return copy;
    }
    // The cast only lets RefPtr count the reference; the caller gets the same object, so changes
    // to it show in both trees.
    return RefPtr<Ref>(const_cast<Ref*>(value));
}

bool Values::equal(const Ref* a, const Ref* b) {
    // Covers two nulls too, and is the only way objects that are not values compare equal.
    if (a == b) return true;
    if (!a || !b) return false;
    if (auto sa = refCast<String>(a)) {
        auto sb = refCast<String>(b);
        return sb && sa->str() == sb->str();
    }
    if (auto aa = refCast<Array>(a)) {
        auto ab = refCast<Array>(b);
        if (!ab || aa->count() != ab->count()) return false;
        for (std::size_t i = 0; i < aa->count(); ++i)
            if (!equal(aa->objectAtIndex(i), ab->objectAtIndex(i))) return false;
        return true;
    }
    if (auto da = refCast<Dictionary>(a)) {
        auto db = refCast<Dictionary>(b);
        // Matching key lists also settle the sizes, so the loop needs to compare values only.
        if (!db || da->allKeys() != db->allKeys()) return false;
        for (const auto& key : da->allKeys())
            if (!equal(da->objectForKey(key), db->objectForKey(key))) return false;
        return true;
    }
    return false;
}

// Texts are quoted but not escaped, and keys are bare, as in {a: "1", b: ["2", null]}.
std::string Values::describe(const Ref* value) {
    if (!value) return "null";
    if (auto s = refCast<String>(value)) return "\"" + s->str() + "\"";
    std::string out;
    if (auto a = refCast<Array>(value)) {
        out = "[";
        for (std::size_t i = 0; i < a->count(); ++i) out += (i ? ", " : "") + describe(a->objectAtIndex(i));
        return out + "]";
    }
    if (auto d = refCast<Dictionary>(value)) {
        out = "{";
        bool first = true;
        for (const auto& key : d->allKeys()) {
            out += (first ? "" : ", ") + key + ": " + describe(d->objectForKey(key));
            first = false;
        }
        return out + "}";
    }
    return "<object>";
}
