#pragma once

#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/scene/Layer.h"
#include "ui/AlertLayerDelegate.h"

class Common;
class Menu;
class Sprite;

// A modal message box: a full-screen lock that darkens the screen and swallows every touch, a
// board picture that carries the whole message, and one to three buttons laid out by type (in
// node units of the design frame, the board at design (160, 240)):
//   0 yes and no;  1 yes and close;  2 confirm;  3 yes, no and close.
// A type outside 0..3 has no buttons. The pressed button goes to the delegate.
class AlertLayer : public Layer {
public:
    enum Tag { kLockTag = 1, kBoardTag = 2, kYesTag = 3, kNoTag = 4, kCloseTag = 5 };
    enum Button { kYesButton = 0, kNoButton = 1 };
    static constexpr const char* kLockPicture = "screenLockGray";
    static constexpr const char* kClickSound = "sound/click.mp3";

    // At the screen origin, unscaled.
    static RefPtr<AlertLayer> createWithBoardName(const std::string& board, int type, AlertLayerDelegate* delegate,
                                                  int tag);
    // At the centred design frame's origin, scaled by the screen scale.
    static RefPtr<AlertLayer> createWithBoardNameAtBase(const std::string& board, int type,
                                                        AlertLayerDelegate* delegate, int tag);
    // No board picture, type 0; the caller places it and sets the delegate.
    static RefPtr<AlertLayer> create();

    AlertLayer();

    // Builds the lock, the board (an empty sprite when there is none) and the type's buttons.
    virtual void makeScreen(RefPtr<Sprite> board, int type);

    void setDelegate(AlertLayerDelegate* delegate) { delegate_ = delegate; }
    AlertLayerDelegate* getDelegate() const { return delegate_; }
    void setUserValue(int value) { userValue_ = value; }
    int getUserValue() const { return userValue_; }

    void setYesMenuPosition(Point position);
    void setNoMenuPosition(Point position);
    // Both pictures of the yes button from another base name ("%s_01.png" / "%s_02.png").
    void setYesMenuSpriteWithCStr(const std::string& baseName);
    void setNoMenuSpriteWithCStr(const std::string& baseName);
    Sprite* getBoradSprite() const;
    Menu* getYesMenu() const;
    Menu* getNoMenu() const;
    void setButtonEnabled(bool enabled);
    // Another picture on the lock (both states).
    void setLockScreen(const std::string& frameName);

    // A button was pressed: click, and report 0 for the yes button, 1 for any other.
    void buttonAction(Ref* sender);

protected:
    // Pieces of a screen, for the alerts that lay out their own.
    void addLock(const std::string& picture);
    void addBoard(RefPtr<Sprite> board);
    // A one-button menu with the tag, at a point in node units.
    void addButton(int tag, const std::string& picture, Point position);
    // The lack-of-money alerts: their board, a buy button and a close button.
    void makeLackScreen(const std::string& board, const std::string& buyButton);
    Common& common() const;

private:
    AlertLayerDelegate* delegate_ = nullptr;
    int userValue_ = 0;
};
