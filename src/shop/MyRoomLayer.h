#pragma once

#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "shop/MoneyShopLayerDelegate.h"
#include "shop/MyRoomShopLayerDelegate.h"
#include "shop/WeaponShopLayerDelegate.h"
#include "social/ImageDownloaderDelegate.h"
#include "ui/AlertLayerDelegate.h"

class Array;
class Menu;
class Sprite;
class TouchDownMenu;

// My room: the row of kings (choose an unlocked one, unlock one for diamonds), the info board
// with the player, the dressed king, the carried weapon and the attack and defence gauges, and
// the way into the accessory and weapon shops. Every change is saved at once.
class MyRoomLayer : public Layer,
                    public MyRoomShopLayerDelegate,
                    public WeaponShopLayerDelegate,
                    public AlertLayerDelegate,
                    public MoneyShopLayerDelegate,
                    public ImageDownloaderDelegate {
public:
    enum Tag {
        kInfoBoardTag = 0,
        kKingMenuTag = 1,
        kBuyKingAlert = 7,
        kKingInfoAlert = 8,
        kPurchaseSaveAlert = 9,
        kKingSaveAlert = 10,
        kDiamondAlert = 11,
        kMoneyShopTag = 13,
        kShopTag = 20,
        kUnlockAnimationTag = 21,
    };
    // On the info board.
    enum BoardTag {
        kCharacterMenuTag = 2,
        kWeaponMenuTag = 3,
        kShopButtonTag = 4,
        kCharacterItemTag = 4,
        kWeaponItemTag = 5,
        kBackTag = 6,
        kAttackGaugeTag = 14,
        kAttackLabelTag = 15,
        kDefenceGaugeTag = 16,
        kDefenceLabelTag = 17,
        kNicknameTag = 30,
        kPictureTag = 31,
        kFriendCodeTag = 32,
        kBestReplayTag = 33,
    };
    static constexpr float kNicknameWidth = 200;
    static constexpr const char* kConnectionBoard = "check_server_connection_board.png";

    static RefPtr<Scene> scene();
    static RefPtr<MyRoomLayer> create();
    ~MyRoomLayer() override;

    void onEnter() override;
    void keyBackClicked() override;

    void itemSelectAction(Ref* sender);
    void topButtonAction(Ref* sender);
    // The best score touched: the best kept game's replay is shown.
    void bestReplayAction(Ref* sender);
    void backButtonAction(Ref* sender);
    void alertButtonAction(AlertLayer* alert, int button) override;
    void myRoomShopLayerExit(MyRoomShopLayer* shop, bool move) override;
    void weaponShopLayerExit(WeaponShopLayer* shop, bool move) override;
    void completionHandler(ImageDownloader* downloader) override;
    void moneyShopLayerExit(MoneyShopLayer* shop) override;
    void moneyShopLayerSelect(MoneyShopLayer* shop, int tag) override;

    void changeCharacterBegin(int king);
    void characterPurchaseAction(int king);
    void updateMyInfo();

    // ---- for the screen's tests
    Sprite* infoBoard() const { return infoBoard_; }
    Sprite* lightSprite() const { return lightSprite_; }
    Sprite* circleSprite() const { return circleSprite_; }
    Menu* kingMenu() const;
    // Whether king i's button shows "myroom_<king>_<state>.png" (state "01", "02", "02_nonsale").
    bool kingButtonShows(int king, const std::string& state) const;
    Point kingButtonPosition(int king) const;
    Node* shop() const { return getChildByTag(kShopTag); }
    bool boardIsDown() const;
    // Shortens the text with "..." until a label of it fits the width.
    static std::string fittedNickname(const std::string& nickname, float width);

private:
    void makeScreen();
    void makeMenu();
    void makeMyInfo();
    void addPicture(RefPtr<Sprite> picture);
    void menuDown();
    void menuUp(std::function<void()> then);
    void openShop(int which);
    void setKingButton(int king, const std::string& state);
    void changeCharacterEnd();
    void updateKingIndex();
    void kingPurchase();
    void onKingPurchaseComplete();
    void showAlert(RefPtr<AlertLayer> alert, int tag, int value);
    void openMoneyShop(int king);
    static std::string kingButtonFrame(int king, const std::string& state);

    RefPtr<Array> kingArray_;
    Sprite* infoBoard_ = nullptr;
    Sprite* lightSprite_ = nullptr;
    Sprite* circleSprite_ = nullptr;
    RefPtr<ImageDownloader> download_;
    CallbackGuard guard_{this};
};
