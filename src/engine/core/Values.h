#pragma once

#include <string>

#include "engine/core/Ref.h"

// Operations over trees of String, Array and Dictionary values.
class Values {
public:
    // A copy of the whole tree; objects that are not values are shared, not copied.
    static RefPtr<Ref> deepCopy(const Ref* value);
    template <class T>
    static RefPtr<T> deepCopyAs(const T* value) {
        RefPtr<Ref> copy = deepCopy(value);
        return RefPtr<T>(refCast<T>(copy.get()));
    }
    // Equal texts, equal arrays element by element, equal dictionaries with the same keys in
    // the same order.
    static bool equal(const Ref* a, const Ref* b);
    // A readable one-line form for logs and test failures.
    static std::string describe(const Ref* value);
};
