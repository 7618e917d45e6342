#include "engine/input/KeypadDispatcher.h"

#include <algorithm>

#include "engine/core/Ref.h"
#include "engine/input/KeypadDelegate.h"

namespace {
// A delegate that is an owned engine object (a layer) stays alive through its own call, so it
// may remove itself from inside the call.
RefPtr<Ref> holdDuringCall(KeypadDelegate* delegate) {
    Ref* object = dynamic_cast<Ref*>(delegate);
    return object && object->referenceCount() > 0 ? RefPtr<Ref>(object) : RefPtr<Ref>();
}
}

void KeypadDispatcher::addDelegate(KeypadDelegate* delegate) {
    if (!delegate || hasDelegate(delegate)) return;
    delegates_.push_back(delegate);
}

void KeypadDispatcher::removeDelegate(KeypadDelegate* delegate) {
    auto it = std::find(delegates_.begin(), delegates_.end(), delegate);
    if (it == delegates_.end()) return;
    if (dispatching_)
        *it = nullptr;  // compacted once the key is delivered
    else
        delegates_.erase(it);
}

bool KeypadDispatcher::hasDelegate(const KeypadDelegate* delegate) const {
    return delegate && std::find(delegates_.begin(), delegates_.end(), delegate) != delegates_.end();
}

void KeypadDispatcher::dispatch(KeypadKey key) {
    bool outer = !dispatching_;
    dispatching_ = true;
    std::size_t count = delegates_.size();
    for (std::size_t i = 0; i < count && i < delegates_.size(); ++i) {
        KeypadDelegate* d = delegates_[i];
        if (!d) continue;
        RefPtr<Ref> keep = holdDuringCall(d);
        if (key == KeypadKey::Back)
            d->keyBackClicked();
        else
            d->keyMenuClicked();
    }
    if (outer) {
        dispatching_ = false;
        delegates_.erase(std::remove(delegates_.begin(), delegates_.end(), nullptr), delegates_.end());
    }
}
