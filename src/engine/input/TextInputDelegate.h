#pragma once

#include <string>

// Receives the keyboard's text while it is attached to the text input dispatcher.
class TextInputDelegate {
public:
    virtual ~TextInputDelegate() = default;
    // Committed text (UTF-8): typed characters, or what an input method finished composing.
    virtual void insertText(const std::string& text) = 0;
    // The input method's text still being composed (a Korean syllable in the making); empty when
    // the composition ends or is cancelled. It replaces the previous composition.
    virtual void setMarkedText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    virtual void returnPressed() = 0;
    // Another receiver took the keyboard, or it was closed from outside.
    virtual void didDetachWithIME() = 0;
};
