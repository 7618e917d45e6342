/*
 * Passes keyboard text to the single attached receiver and asks the handler to open or close the
 * keyboard. Attaching the same receiver again only reports the new area.
 */
#include "engine/input/TextInputDispatcher.h"

#include "engine/input/TextInputDelegate.h"

void TextInputDispatcher::attach(TextInputDelegate* receiver, Rect area) {
    if (!receiver) return;
    if (attached_ && attached_ != receiver) {
        TextInputDelegate* previous = attached_;
        // Cleared before the callback, so a detach() the previous receiver makes from it is
        // ignored and closes nothing.
        attached_ = nullptr;
        previous->didDetachWithIME();
    }
    attached_ = receiver;
    tellHandler(true, area);
}

void TextInputDispatcher::detach(TextInputDelegate* receiver) {
    if (!receiver || attached_ != receiver) return;
    attached_ = nullptr;
    tellHandler(false, {});
}

void TextInputDispatcher::insertText(const std::string& text) {
    if (attached_ && !text.empty()) attached_->insertText(text);
}

// Empty text goes through, unlike in insertText(), because it ends a composition.
void TextInputDispatcher::setMarkedText(const std::string& text) {
    if (attached_) attached_->setMarkedText(text);
}

void TextInputDispatcher::deleteBackward() {
    if (attached_) attached_->deleteBackward();
}

void TextInputDispatcher::returnPressed() {
    if (attached_) attached_->returnPressed();
}

void TextInputDispatcher::reset() {
    if (attached_) tellHandler(false, {});
    attached_ = nullptr;
}

void TextInputDispatcher::tellHandler(bool open, Rect area) {
    if (handler_) handler_(open, area);
}
