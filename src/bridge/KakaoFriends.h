#pragma once

#include <string>

#include <rapidjson/fwd.h>

#include "engine/core/Dictionary.h"

// The player's plain friend lists (Friends): friends who play the game and all talk friends.
class KakaoFriends {
public:
    class Friend : public Ref {
    public:
        std::string hashedTalkUserId;
        std::string nickname;
        std::string friendNickname;
        std::string profileImageUrl;
        bool messageBlocked = false;
        bool supportedDevice = false;
    };

    static KakaoFriends& getInstance();

    // "app_friends_info" and "friends_info" are arrays of friends, each with its "user_id".
    void setFriendsFromJSON(const rapidjson::Value& result);
    void clear();

    // User id text -> Friend.
    RefPtr<Dictionary> appFriends = Dictionary::create();
    RefPtr<Dictionary> friends = Dictionary::create();

private:
    KakaoFriends() = default;
};
