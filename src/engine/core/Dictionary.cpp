/*
 * Keeps a hash map for lookups beside a vector of keys that remembers insertion order. Both must
 * hold exactly the same keys, so every change here updates the two together. Typed reads build on
 * objectForKey() and a cast, and numbers are stored as text and converted on each read.
 */
#include "engine/core/Dictionary.h"

#include <algorithm>

#include "engine/core/Array.h"
#include "engine/core/String.h"

Ref* Dictionary::objectForKey(const std::string& key) const {
    // Looks up without inserting; an entry made in the map alone would be missing from keys_. The
    // pointer returned is borrowed from the map.
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : it->second.get();
}

String* Dictionary::stringForKey(const std::string& key) const { return refCast<String>(objectForKey(key)); }

Dictionary* Dictionary::dictionaryForKey(const std::string& key) const {
    return refCast<Dictionary>(objectForKey(key));
}

Array* Dictionary::arrayForKey(const std::string& key) const { return refCast<Array>(objectForKey(key)); }

std::string Dictionary::textForKey(const std::string& key) const {
    const String* s = stringForKey(key);
    return s ? s->str() : std::string();
}

int Dictionary::intForKey(const std::string& key) const {
    const String* s = stringForKey(key);
    // Zero stands for a missing key as well as a stored zero; hasKey() tells them apart.
    return s ? s->intValue() : 0;
}

long long Dictionary::longForKey(const std::string& key) const {
    const String* s = stringForKey(key);
    return s ? s->longValue() : 0;
}

float Dictionary::floatForKey(const std::string& key) const {
    const String* s = stringForKey(key);
    return s ? s->floatValue() : 0.0f;
}

double Dictionary::doubleForKey(const std::string& key) const {
    const String* s = stringForKey(key);
    return s ? s->doubleValue() : 0.0;
}

void Dictionary::setObject(RefPtr<Ref> object, const std::string& key) {
    // Storing null means removal, so a key that is present has an object behind it.
    if (!object) {
        removeObjectForKey(key);
        return;
    }
    auto it = values_.find(key);
    if (it == values_.end()) {
        keys_.push_back(key);
        values_.emplace(key, std::move(object));
    } else {
        // Only the value changes: after a, b, a the order is still a, b.
        it->second = std::move(object);
    }
}

void Dictionary::setText(const std::string& key, std::string text) { setObject(String::create(std::move(text)), key); }

void Dictionary::setInt(const std::string& key, long long value) { setObject(String::createWithInt(value), key); }

void Dictionary::removeObjectForKey(const std::string& key) {
    // Leaving early for an unknown key guarantees that the find below succeeds; erasing at end()
    // would be undefined. The find is linear in the number of keys.
    if (values_.erase(key) == 0) return;
    keys_.erase(std::find(keys_.begin(), keys_.end(), key));
}

void Dictionary::removeAllObjects() {
    keys_.clear();
    values_.clear();
}
