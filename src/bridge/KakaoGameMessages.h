#pragma once

#include <string>

#include <rapidjson/fwd.h>

#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"

// Messages waiting for the player: game messages from the service, event messages from the
// event server, and the loading screen's action events.
class KakaoGameMessages {
public:
    class GameMessage : public Ref {
    public:
        // A friend request carries its sender only (id, nickname, sent at).
        enum Kind { Service = 0, Event = 1, FriendRequest = 2 };

        std::string messageId;
        std::string senderId;
        std::string senderNickname;
        std::string senderProfileImageUrl;
        std::string data;
        std::string message;
        long long sentAt = 0;
        int kind = Service;
        // Event messages only: a copy of the event's dictionary.
        RefPtr<Dictionary> eventDic;
    };

    static KakaoGameMessages& getInstance();

    void setGameMessagesFromJSON(const rapidjson::Value& result);
    // Replaces the event messages by one event message per dictionary of the array.
    void setEventMessage(const Array* events);
    // Keeps a copy of the array.
    void setActionEvent(const Array* events);
    // Removes the first game message with this id.
    void removeGameMessage(const std::string& messageId);
    // Removes the friend request of this sender.
    void removeFriendRequest(const std::string& senderId);
    // Game and event messages emptied; the action events stay.
    void clear();

    RefPtr<Array> messages = Array::create();
    RefPtr<Array> eventMessages = Array::create();
    RefPtr<Array> actionEvents = Array::create();
    // Friend requests waiting for the player's answer (a public server's message list).
    RefPtr<Array> friendRequests = Array::create();
    // The last friend request sent made a friendship at once (the other had asked too).
    bool requestMadeFriends = false;

private:
    KakaoGameMessages() = default;
};
