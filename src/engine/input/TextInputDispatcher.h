#pragma once

#include <functional>
#include <string>

#include "engine/core/Geometry.h"

class TextInputDelegate;

// Routes the keyboard's text to the one receiver that has the keyboard (an edit box being
// edited). The backend feeds it (text, composition, backspace, return) and is told through the
// keyboard handler when a keyboard should open (with the area being edited, in window points) or
// close: a window starts and stops the system's text input, a phone's host shows its keyboard.
class TextInputDispatcher {
public:
    using KeyboardHandler = std::function<void(bool open, Rect area)>;

    // The receiver gets the keyboard; the previous one is detached first.
    void attach(TextInputDelegate* receiver, Rect area);
    // Only the attached receiver can give the keyboard back; nothing is told to it.
    void detach(TextInputDelegate* receiver);
    TextInputDelegate* attached() const { return attached_; }
    bool isAttached(const TextInputDelegate* receiver) const { return receiver && attached_ == receiver; }

    // Who opens and closes the keyboard (a phone's host); replaces the previous one, none: a
    // window's text input needs no opening.
    void setKeyboardHandler(KeyboardHandler handler) { handler_ = std::move(handler); }

    // ---- from the backend (or a test's typing); ignored while nothing is attached
    void insertText(const std::string& text);
    void setMarkedText(const std::string& text);
    void deleteBackward();
    void returnPressed();

    // Detaches the receiver without telling it (the director's reset).
    void reset();

private:
    void tellHandler(bool open, Rect area);

    TextInputDelegate* attached_ = nullptr;
    KeyboardHandler handler_;
};
