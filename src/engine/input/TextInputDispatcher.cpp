#include "engine/input/TextInputDispatcher.h"

#include "engine/input/TextInputDelegate.h"

void TextInputDispatcher::attach(TextInputDelegate* receiver, Rect area) {
    if (!receiver) return;
    if (attached_ && attached_ != receiver) {
        TextInputDelegate* previous = attached_;
        attached_ = nullptr;
        previous->didDetachWithIME();
    }
    attached_ = receiver;
    tellHandlers(true, area);
}

void TextInputDispatcher::detach(TextInputDelegate* receiver) {
    if (!receiver || attached_ != receiver) return;
    attached_ = nullptr;
    tellHandlers(false, {});
}

void TextInputDispatcher::insertText(const std::string& text) {
    if (attached_ && !text.empty()) attached_->insertText(text);
}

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
    if (attached_) tellHandlers(false, {});
    attached_ = nullptr;
}

void TextInputDispatcher::tellHandlers(bool open, Rect area) {
    // A handler may add another while it runs.
    auto handlers = handlers_;
    for (const KeyboardHandler& handler : handlers) handler(open, area);
}
