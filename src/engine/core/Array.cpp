/*
 * Implements the typed reads and the changes of a list that shares ownership of its elements.
 * Typed reads go through objectAtIndex() and refCast, so a bad index and an element of another
 * type both end as null, zero or empty text. Changes ignore null objects and never fail on a bad
 * index.
 */
#include "engine/core/Array.h"

#include "engine/core/Dictionary.h"
#include "engine/core/String.h"

String* Array::stringAtIndex(std::size_t i) const { return refCast<String>(objectAtIndex(i)); }

Dictionary* Array::dictionaryAtIndex(std::size_t i) const { return refCast<Dictionary>(objectAtIndex(i)); }

Array* Array::arrayAtIndex(std::size_t i) const { return refCast<Array>(objectAtIndex(i)); }

std::string Array::textAtIndex(std::size_t i) const {
    const String* s = stringAtIndex(i);
    return s ? s->str() : std::string();
}

int Array::intAtIndex(std::size_t i) const {
    const String* s = stringAtIndex(i);
    return s ? s->intValue() : 0;
}

float Array::floatAtIndex(std::size_t i) const {
    const String* s = stringAtIndex(i);
    return s ? s->floatValue() : 0.0f;
}

// Compares addresses, not contents: two Strings with equal text are different objects here. Gives
// the first match.
long Array::indexOfObject(const Ref* object) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == object) return static_cast<long>(i);
    return -1;
}

void Array::addObject(RefPtr<Ref> object) {
    if (object) items_.push_back(std::move(object));
}

void Array::addString(std::string text) { items_.push_back(String::create(std::move(text))); }

void Array::insertObject(RefPtr<Ref> object, std::size_t index) {
    if (!object) return;
    // With 3 elements, index 10 becomes 3, so the object is appended.
    if (index > items_.size()) index = items_.size();
    items_.insert(items_.begin() + static_cast<long>(index), std::move(object));
}

void Array::replaceObjectAtIndex(std::size_t index, RefPtr<Ref> object) {
    // An index equal to the count is ignored here, where insertObject() would append.
    if (object && index < items_.size()) items_[index] = std::move(object);
}

void Array::removeObjectAtIndex(std::size_t index) {
    if (index < items_.size()) items_.erase(items_.begin() + static_cast<long>(index));
}

// Drops only the first occurrence; an object added twice stays in once.
void Array::removeObject(const Ref* object) {
    long i = indexOfObject(object);
    if (i >= 0) removeObjectAtIndex(static_cast<std::size_t>(i));
}

void Array::removeLastObject() {
    if (!items_.empty()) items_.pop_back();
}
