#pragma once

#include <string>

#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"
#include "engine/core/String.h"

// The one access point of screens to the player's data: the profile dictionaries held on
// GameUserInfo, the messages, scores and friends' order of the service records, and (added
// section by section) money, hearts, levels, wardrobe and the profile writers.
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
