/*
 * Keeps committed text and the open composition apart and shows them joined in one child label, or
 * the placeholder when both are empty. Opening the keyboard attaches the box to the text input
 * dispatcher, which delivers input through the TextInputDelegate methods. Typed edits end in
 * changeText, which tells the delegate, while setText changes the text silently. Return, closing,
 * detaching and leaving the scene meet in endEditing, where editing_ keeps the end from being
 * reported twice.
 */
#include "engine/scene/EditBox.h"

#include "engine/director/Director.h"
#include "engine/input/TextInputDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"

namespace {

constexpr float kPadding = 12;
constexpr float kDefaultFontSize = 30;

TextInputDispatcher& keyboard() { return Director::getInstance().getTextInputDispatcher(); }

// UTF-8 continuation bytes have the top bits 10. In the pair C3 A9, C3 masks to C0 and starts a
// character, while A9 masks to 80 and continues it.
bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

RefPtr<EditBox> EditBox::create(Size size, RefPtr<NineSliceSprite> background) {
    auto box = makeRef<EditBox>();
    box->init(size, std::move(background));
    return box;
}

void EditBox::init(Size size, RefPtr<NineSliceSprite> background) {
    ignoreAnchorPointForPosition(false);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(size);
    if (background) {
        background->setPreferredSize(size);
        background->setAnchorPoint({0, 0});
        background->setPosition({0, 0});
        addChild(background, 0);
    }
    auto label = Label::create("", "", kDefaultFontSize);
    label->setAnchorPoint({0, 0.5f});
    label->setPosition({kPadding, size.height / 2});
    // A bare pointer: the child list keeps the label alive once the local reference goes, so the
    // label must stay a child.
    label_ = label.get();
    addChild(label, 1);
    setTouchPriority(TouchDispatcher::kMenuPriority - 1);
    setTouchEnabled(true);
    refreshLabel();
}

std::size_t EditBox::characterCount(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if (!isContinuationByte(c)) ++n;
    return n;
}

std::string EditBox::firstCharacters(const std::string& text, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuationByte(static_cast<unsigned char>(text[i]))) continue;
        // Cuts just before the first byte of the character after the nth, so no character is
        // split. For the bytes 61 C3 A9 62 and n = 2, the cut falls at index 3 and keeps three
        // bytes.
        if (seen == n) return text.substr(0, i);
        ++seen;
    }
    return text;
}

void EditBox::setText(const std::string& text) {
    text_ = maxLength_ > 0 ? firstCharacters(text, static_cast<std::size_t>(maxLength_)) : text;
    refreshLabel();
}

void EditBox::setPlaceHolder(const std::string& text) {
    placeHolder_ = text;
    refreshLabel();
}

void EditBox::setMaxLength(int characters) {
    maxLength_ = characters;
    if (maxLength_ > 0 && characterCount(text_) > static_cast<std::size_t>(maxLength_)) setText(text_);
}

void EditBox::setFontName(const std::string& name) { label_->setFontName(name); }
void EditBox::setFontSize(float size) { label_->setFontSize(size); }

void EditBox::setFontColor(Color3B color) {
    fontColor_ = color;
    refreshLabel();
}

void EditBox::setPlaceholderFontColor(Color3B color) {
    placeholderColor_ = color;
    refreshLabel();
}

void EditBox::refreshLabel() {
    bool empty = text_.empty() && marked_.empty();
    label_->setString(empty ? placeHolder_ : text_ + marked_);
    label_->setColor(empty ? placeholderColor_ : fontColor_);
}

void EditBox::openKeyboard() {
    if (editing_) return;
    editing_ = true;
    Rect area{convertToWorldSpace({0, 0}), getContentSize()};
    keyboard().attach(this, area);
    if (delegate_) delegate_->editBoxEditingDidBegin(this);
}

void EditBox::closeKeyboard() {
    if (!editing_) return;
    keyboard().detach(this);
    endEditing();
}

void EditBox::endEditing() {
    if (!editing_) return;
    // Cleared before anything else, so a delegate that calls closeKeyboard from the callbacks
    // below finds nothing left to end.
    editing_ = false;
    // A composition left open is committed, as a phone's keyboard does when it closes.
    if (!marked_.empty()) {
        // insertText clears marked_ before it reads its argument, so passing marked_ itself would
        // commit an empty string.
        std::string pending = std::move(marked_);
        marked_.clear();
        insertText(pending);
    }
    if (delegate_) delegate_->editBoxEditingDidEnd(this);
}

void EditBox::changeText(std::string text) {
    // The text can be equal although a composition was just cleared, so the label is refreshed but
    // the delegate hears nothing.
    if (text == text_) {
        refreshLabel();
        return;
    }
    text_ = std::move(text);
    refreshLabel();
    if (delegate_) delegate_->editBoxTextChanged(this, text_);
}

void EditBox::insertText(const std::string& text) {
    marked_.clear();
    // Line breaks end nothing here; return is its own key.
    std::string clean;
    for (char c : text)
        if (c != '\n' && c != '\r') clean += c;
    std::string joined = text_ + clean;
    // The limit applies to the joined text, so an insertion may be kept in part: with a limit of
    // 5, "abcd" plus "xyz" gives "abcdx".
    if (maxLength_ > 0) joined = firstCharacters(joined, static_cast<std::size_t>(maxLength_));
    changeText(std::move(joined));
}

void EditBox::setMarkedText(const std::string& text) {
    // A syllable being composed at the limit would not fit: it is not shown either.
    bool full = maxLength_ > 0 && characterCount(text_) >= static_cast<std::size_t>(maxLength_);
    marked_ = full ? std::string() : text;
    refreshLabel();
}

void EditBox::deleteBackward() {
    // While composing, a deletion drops the whole composition and leaves the committed text alone.
    if (!marked_.empty()) {
        marked_.clear();
        refreshLabel();
        return;
    }
    if (text_.empty()) return;
    // Steps back from the last byte to the start of its character: for 61 C3 A9, end goes from 2
    // to 1 and only 61 remains.
    std::size_t end = text_.size() - 1;
    while (end > 0 && isContinuationByte(static_cast<unsigned char>(text_[end]))) --end;
    changeText(text_.substr(0, end));
}

void EditBox::returnPressed() {
    // A delegate may let go of the box when it hears the end; this reference keeps it valid until
    // editBoxReturn has come back.
    RefPtr<EditBox> keep(this);
    keyboard().detach(this);
    endEditing();
    if (delegate_) delegate_->editBoxReturn(this);
}

void EditBox::didDetachWithIME() { endEditing(); }

bool EditBox::containsTouch(Touch* touch) const {
    Vec2 p = convertTouchToNodeSpace(touch);
    Size size = getContentSize();
    return p.x >= 0 && p.y >= 0 && p.x <= size.width && p.y <= size.height;
}

bool EditBox::ccTouchBegan(Touch* touch) { return isVisible() && containsTouch(touch); }

void EditBox::ccTouchEnded(Touch* touch) {
    // Editing starts on release, and a finger that slid off the box opens nothing.
    if (containsTouch(touch)) openKeyboard();
}

void EditBox::onExit() {
    if (editing_) {
        // Detached before leaving, so that the dispatcher does not go on sending input to a box
        // outside the scene.
        keyboard().detach(this);
        endEditing();
    }
    Layer::onExit();
}
