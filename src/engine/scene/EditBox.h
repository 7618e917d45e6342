#pragma once

#include <string>

#include "engine/input/TextInputDelegate.h"
#include "engine/scene/Layer.h"

class EditBox;
class Label;
class NineSliceSprite;

// Told what happens in an edit box. Every call comes on the main thread.
class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* editBox) = 0;
    virtual void editBoxEditingDidEnd(EditBox* editBox) = 0;
    virtual void editBoxTextChanged(EditBox* editBox, const std::string& text) = 0;
    virtual void editBoxReturn(EditBox* editBox) = 0;
};

// A one-line text field on a nine-slice background. A touch on it (or openKeyboard) starts
// editing: the keyboard goes to it through the director's text input dispatcher, composed text
// (an input method's syllable in the making) shows after the text until it is committed, and the
// text never grows past the maximum length, counted in characters. Return ends editing (the
// delegate hears the end, then the return); so does closeKeyboard or another box taking the
// keyboard (the end only).
class EditBox : public Layer, public TextInputDelegate {
public:
    enum class ReturnType { Default, Done, Send, Search, Go };

    // size in points; the background is stretched to it (null: no background).
    static RefPtr<EditBox> create(Size size, RefPtr<NineSliceSprite> background);

    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    // What is being composed and not yet committed.
    const std::string& getMarkedText() const { return marked_; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeHolder_; }
    // 0 or less: no limit.
    void setMaxLength(int characters);
    int getMaxLength() const { return maxLength_; }
    void setFontName(const std::string& name);
    void setFontSize(float size);
    void setFontColor(Color3B color);
    void setPlaceholderFontColor(Color3B color);
    void setReturnType(ReturnType type) { returnType_ = type; }
    ReturnType getReturnType() const { return returnType_; }
    void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
    EditBoxDelegate* getDelegate() const { return delegate_; }

    void openKeyboard();
    void closeKeyboard();
    bool isEditing() const { return editing_; }
    // The label showing the text (or the placeholder).
    Label* label() const { return label_; }

    // Characters (not bytes) of a UTF-8 text; its first n characters.
    static std::size_t characterCount(const std::string& text);
    static std::string firstCharacters(const std::string& text, std::size_t n);

    // ---- TextInputDelegate
    void insertText(const std::string& text) override;
    void setMarkedText(const std::string& text) override;
    void deleteBackward() override;
    void returnPressed() override;
    void didDetachWithIME() override;

    bool ccTouchBegan(Touch* touch) override;
    void ccTouchEnded(Touch* touch) override;
    void onExit() override;

private:
    void init(Size size, RefPtr<NineSliceSprite> background);
    void endEditing();
    void refreshLabel();
    bool containsTouch(Touch* touch) const;
    void changeText(std::string text);

    std::string text_;
    std::string marked_;
    std::string placeHolder_;
    int maxLength_ = 0;
    Color3B fontColor_{255, 255, 255};
    Color3B placeholderColor_{160, 160, 160};
    ReturnType returnType_ = ReturnType::Default;
    EditBoxDelegate* delegate_ = nullptr;
    Label* label_ = nullptr;  // a child
    bool editing_ = false;
};
