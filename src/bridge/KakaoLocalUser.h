#pragma once

#include <string>

#include <rapidjson/fwd.h>

// The player's Kakao account (LocalUser).
class KakaoLocalUser {
public:
    static KakaoLocalUser& getInstance();

    void setLocalUserFromJSON(const rapidjson::Value& result);
    // All texts empty, both flags false.
    void clear();

    std::string userId;
    std::string nickname;
    std::string profileImageUrl;
    std::string hashedTalkUserId;
    std::string countryIso;
    bool messageBlocked = false;
    bool verified = false;

private:
    KakaoLocalUser() = default;
};
