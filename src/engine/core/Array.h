/*
 * Keeps reference-counted objects in a vector of RefPtr and hands them out as raw pointers. The
 * vector's references keep the elements alive, so a caller that needs an object after it leaves
 * the list must hold its own RefPtr.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/Ref.h"

// Declared only, because the casts that need the full types are in the .cpp.
class String;
class Dictionary;

// An ordered list of any Ref. Reads past the end give null (and 0 / "" for the typed reads).
class Array : public Ref {
public:
    Array() = default;
    // Reserves storage only; count() is still 0 afterwards.
    explicit Array(std::size_t capacity) { items_.reserve(capacity); }

    static RefPtr<Array> create() { return makeRef<Array>(); }
    static RefPtr<Array> createWithCapacity(std::size_t capacity) { return makeRef<Array>(capacity); }

    std::size_t count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    Ref* objectAtIndex(std::size_t i) const { return i < items_.size() ? items_[i].get() : nullptr; }
    String* stringAtIndex(std::size_t i) const;
    Dictionary* dictionaryAtIndex(std::size_t i) const;
    Array* arrayAtIndex(std::size_t i) const;
    // Text of a String element; "" when absent or not a String.
    std::string textAtIndex(std::size_t i) const;
    int intAtIndex(std::size_t i) const;
    float floatAtIndex(std::size_t i) const;

    Ref* lastObject() const { return items_.empty() ? nullptr : items_.back().get(); }
    long indexOfObject(const Ref* object) const;
    bool containsObject(const Ref* object) const { return indexOfObject(object) >= 0; }

    void addObject(RefPtr<Ref> object);
    void addString(std::string text);
    void insertObject(RefPtr<Ref> object, std::size_t index);
    void replaceObjectAtIndex(std::size_t index, RefPtr<Ref> object);
    void removeObjectAtIndex(std::size_t index);
    void removeObject(const Ref* object);
    void removeLastObject();
    void removeAllObjects() { items_.clear(); }

    // The vector itself, not a copy: adding or removing elements while walking it invalidates the
    // iterators.
    const std::vector<RefPtr<Ref>>& items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    // The adding and replacing methods that take an object turn null away, so walkers need not
    // expect gaps.
    std::vector<RefPtr<Ref>> items_;
};
