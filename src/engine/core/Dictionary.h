#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"

class String;
class Array;

// Text keys to any Ref, in insertion order (setting an existing key keeps its place).
// Typed reads of an absent key, or of a value of another kind, give null / "" / 0.
class Dictionary : public Ref {
public:
    static RefPtr<Dictionary> create() { return makeRef<Dictionary>(); }

    std::size_t count() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    const std::vector<std::string>& allKeys() const { return keys_; }
    bool hasKey(const std::string& key) const { return values_.count(key) != 0; }

    Ref* objectForKey(const std::string& key) const;
    String* stringForKey(const std::string& key) const;
    Dictionary* dictionaryForKey(const std::string& key) const;
    Array* arrayForKey(const std::string& key) const;
    // Text of a String value; "" when absent or not a String.
    std::string textForKey(const std::string& key) const;
    int intForKey(const std::string& key) const;
    long long longForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;

    void setObject(RefPtr<Ref> object, const std::string& key);
    void setText(const std::string& key, std::string text);
    // Stores the decimal text ("%d") of the number.
    void setInt(const std::string& key, long long value);
    void removeObjectForKey(const std::string& key);
    void removeAllObjects();

private:
    std::vector<std::string> keys_;
    std::unordered_map<std::string, RefPtr<Ref>> values_;
};
