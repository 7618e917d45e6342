#pragma once

#include <vector>

class KeypadDelegate;

enum class KeypadKey { Back, Menu };

// Delivers key events to every registered delegate, in order of registration (layers register
// while they are in the running scene with the keypad enabled). Delegates may be added and
// removed while a key is delivered: a removed one is skipped, an added one waits for the next key.
class KeypadDispatcher {
public:
    void addDelegate(KeypadDelegate* delegate);
    void removeDelegate(KeypadDelegate* delegate);
    void removeAllDelegates() { delegates_.clear(); }
    bool hasDelegate(const KeypadDelegate* delegate) const;
    std::size_t delegateCount() const { return delegates_.size(); }

    void dispatch(KeypadKey key);
    void backClicked() { dispatch(KeypadKey::Back); }

private:
    std::vector<KeypadDelegate*> delegates_;
    bool dispatching_ = false;
};
