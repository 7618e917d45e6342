#pragma once

#include <optional>
#include <string>

#include "bridge/KakaoCallbacks.h"
#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"
#include "engine/core/String.h"
#include "profile/ContentTables.h"

class Sprite;
class SpriteFrame;

// The one access point of screens to the player's data: the profile dictionaries held on
// GameUserInfo, money, hearts, levels, the service's clock, the wardrobe, the profile writers, and
// the messages, scores and friends' order of the service records. Changes stay in memory until a
// writer uploads them.
class JxCommonUtil {
public:
    // ---- Profile formats ----

    // (position + 1) of the first colour accessory ("WC") of the content, 0 when there is none.
    static int getDefaultWearColorIndex();
    // A new public dictionary from a public data string, or null when the text is not one.
    static RefPtr<Dictionary> makePublicDic(const std::string& text);
    static std::string makePublicStr(const Dictionary* publicDic);

    static bool isFirstPlay();
    static void resetFirstPlay();
    // "itemStatusArray" of the private dictionary (null before the profile is loaded).
    static Array* getItemStatusArray();
    static int getItemLevel(int index);
    // The status message, null when there is no public dictionary or no message.
    static String* getStatusMessage();
    // Stores what the public data string can carry of the text (see PublicDataString).
    static void setStatusMessage(const std::string& text);

    // ---- The service clock ----

    // Seconds since t by the service's clock.
    static long long getTimeInterval(long long t);
    // Whether the service's now, as a local time of today, lies within the two times of day
    // ("HH:MM:SS"), both ends included. Local times are read as standard time.
    static bool nowIsBetween(const std::string& startTime, const std::string& endTime);
    // Time left to the weekly reset ("%d일 남음", "%d시간 남음", "%d분 남음"); none once it passed.
    static std::optional<std::string> getFormatedWeekReaminStr();

    // ---- Money ----
    // Gold, diamonds and gift points live in the private dictionary and never go below 0.

    static int getGoldMoney();
    static int getDiamondMoney();
    static int getGiftMoney();
    static void addGoldMoney(int n);
    static void addDiamondMoney(int n);
    static void addGiftMoney(int n);
    // "heart", "level", "level_point", or any private entry ("gold", "dia", "gift").
    static int getCurrentMoney(const std::string& key);
    // Hearts are ignored (they change through the service only).
    static void addCurrentMoney(const std::string& key, int n);
    // Pays amount of the private entry key when it covers it; otherwise changes nothing.
    static bool payMoney(const std::string& key, int amount);
    // A content price: gold, or diamonds for codes above 1000000.
    static bool payPrice(const ContentTables::Price& price);
    static std::string getFormatedMoneyStr(const std::string& key);

    // ---- Hearts ----

    static int getHeartMoney();
    static int maxHeart();
    static int maxRechargeableHeart();
    // One regeneration step; returns the new count.
    static int incHeartMoney();
    // Adds hearts up to the absolute ceiling (max_heart).
    static void addHeartMoney(int n);
    // How many of n hearts fit under max_heart.
    static int getPossibleHeartMoney(int n);
    // The countdown to the next heart (" m:ss "), called once a second while the stock is below
    // rechargeable_heart; none once the stock is full. Without a time base (the stock was full
    // when a heart was spent) it shows none and reloads the hearts once.
    static std::optional<std::string> getHeartGenTimeStr();

    // ---- Friends' timers ----

    // t is when the player last sent this friend a heart (or an invitation).
    static bool canSentHeart(long long t);
    static std::string getRemainTimeStr(long long t);
    static bool canSentInvitate(long long t);

    // ---- Levels and the service's settings ----

    static void getLevelAll(int& level, int& levelPoint, int& levelBase);
    static int getLevel();
    static int getLevelPoint();
    static int getLevelPointBase();
    static int getLevelPointPercent();
    static bool checkNewLevel(long long addExp);
    static float getDeviceVersion();
    static float getDeviceMinVersion();
    static const std::string& getUserIdCStr();
    static bool isLogout();

    // ---- Profile synchronisation ----
    // Each writer sends the whole current profile text(s) it covers; the callbacks go to the
    // bridge unchanged. Without a loaded profile nothing is sent and the error callback gets
    // status "-1".

    static void updateResult(KakaoCallback ok, KakaoErrorCallback err, long long score, long long exp);
    static void updateBothData(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int tag);
    static void updateUser(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int heart, int tag);
    static void updatePrivateData(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int tag);
    static void updatePublicData(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int tag);
    static void updateHeart(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int heart, int tag);

    static void getGameInfo(KakaoCallback ok, KakaoErrorCallback err);
    static void getUserInfo(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int tag);
    static void getFriends(KakaoCallback ok, KakaoErrorCallback err);
    // Asks the service for the opposite of the current "message blocked".
    static void toggleMessageBlock(KakaoCallback ok, KakaoErrorCallback err);
    static void logout(KakaoCallback ok, KakaoErrorCallback err);
    static void deleteUserInfo(KakaoCallback ok, KakaoErrorCallback err);
    static void unregister(KakaoCallback ok, KakaoErrorCallback err);
    static void acceptAllGameMessages(KakaoCallback ok, KakaoErrorCallback err);
    static void acceptGameMessage(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, const std::string& messageId,
                                  int tag);
    static void inAppPurchaseCheckInventory(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int tag);
    static void inAppPurchaseGetInventory(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int tag);
    static void inAppPurchaseRequest(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int productIndex, int tag);
    static void inAppPurchaseFinish(KakaoTaggedCallback ok, KakaoTaggedErrorCallback err, int productIndex, int tag);

    // ---- Wardrobe, weapons and kings ----
    // Accessory and weapon numbers are 1-based positions in the content tables (0: nothing);
    // ownership arrays and the king index are 0-based. A number or index outside the content or
    // the profile's arrays reads as not owned, names no picture and adds no power.

    static int getKingIndexFromPublicDic(const Dictionary* publicDic);
    static int getKingIndex();
    static void setKingIndex(int index);
    // "imageName" of the king; "" when the index is outside the content.
    static std::string getKingNameFromPublicDic(const Dictionary* publicDic);
    static std::string getKingName();
    // Board colour of the own king: "colorIndex" of the worn colour accessory, 3 without one.
    static int getKingColorIndex();
    static bool isActiveKing(int index);
    // False (and nothing changes) for a king outside the content.
    static bool activeIndexedKing(int index);

    static int getWearIndex(const std::string& slot);
    static Dictionary* getWearAccessoryDic();
    static bool isPurchasedAccessory(int entry);
    static bool isWearedAccessory(int entry);
    // Records the purchase; an entry past the end of the profile's array (content newer than the
    // profile) grows the array with "0" up to it. False for an entry outside the content.
    static bool purchaseAccessory(int entry);
    static void setWearedAccessory(const std::string& slot, int number);

    // Pictures of the own character: the worn accessory when it is owned, else "wear_null.png".
    static std::string accessoryPictureName(const std::string& slot);
    static std::string accessoryPlayPictureName(const std::string& slot);
    // A friend's (or a try-on's) picture: whatever the slot holds, owned or not.
    static std::string accessoryPictureNameFromPublicDic(const Dictionary* publicDic, const std::string& slot);
    static RefPtr<Sprite> makeAccessory(const std::string& slot);
    static RefPtr<Sprite> makeAccessoryForPlay(const std::string& slot);
    static RefPtr<SpriteFrame> makeAccessoryFrameFromPublicDic(const Dictionary* publicDic, const std::string& slot);
    static RefPtr<SpriteFrame> makeAccessoryFrame(const std::string& slot);

    static int getIndexOfSelectedWeapon();
    static void setIndexOfSelectedWeapon(int number);
    static Dictionary* getWearWeaponDic();
    static bool isPurchasedWeapon(int entry);
    static bool isWearedWeapon(int entry);
    static bool purchaseWeapon(int entry);
    static void setWearedWeapon(const std::string& slot, int number);
    static std::string weaponPictureName(const std::string& slot);
    static std::string weaponPictureNameFromPublicDic(const Dictionary* publicDic, const std::string& slot);
    static RefPtr<Sprite> makeWeapon(const std::string& slot);
    static RefPtr<SpriteFrame> makeWeaponFrameFromPublicDic(const Dictionary* publicDic, const std::string& slot);
    static RefPtr<SpriteFrame> makeWeaponFrame(const std::string& slot);
    // The carried weapon's content entry when it is owned, else the first weapon; an empty
    // dictionary when the content has no weapons.
    static const Dictionary* getWeaponDic();

    // Defence of the worn accessories; with onlyPurchased, try-ons (worn, not owned) count 0.
    static int getSumOfAccessoryDefencePower(bool onlyPurchased);
    static int getCurrentDefencePower(bool onlyPurchased);
    static int getMaxDefencePower();
    static int getCurrentAttackPower();
    static int getMaxAttackPower();

    // ---- Messages, scores and friends ----

    static Array* getMessages();
    static Array* getEventMessages();
    static Array* getActionEvents();
    static void setEventMessage(const Array* events);
    static void setActionEvent(const Array* events);
    // The event dictionary of event message i (null when there is none).
    static Dictionary* getEventMessage(int index);
    // Removes event message i; a negative index removes all.
    static void deleteEventMessage(int index);
    static long long getSeasonScore();
    // Position of the player among GameFriends::LeaderBoardFriend entries, -1 when absent.
    static int getMyRanking(const Array* friendArray);
    // Last week's order: highest last-season score first.
    static void sortWithLastSeason(Array* friendArray);
};
