#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include <rapidjson/fwd.h>

#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"

// Friends who play the game, with their scores and public profiles (the weekly ranking), and
// all talk friends (the invitation list); both from LoadGameFriends.
class GameFriends {
public:
    class LeaderBoardFriend : public Ref {
    public:
        // Public data texts already read, with their dictionaries (read with the same colour default).
        using KnownPublicDics = std::unordered_map<std::string_view, RefPtr<Dictionary>>;

        static RefPtr<LeaderBoardFriend> fromJSON(const rapidjson::Value& entry);
        // The same, taking the dictionary of a known text instead of reading it again.
        static RefPtr<LeaderBoardFriend> fromJSON(const rapidjson::Value& entry, int defaultColorIndex,
                                                  const KnownPublicDics& known);

        std::string nickname;
        std::string friendNickname;
        std::string userId;
        std::string profileImageUrl;
        std::string publicData;
        // Parsed public data; empty when the text is empty, invalid or of another version. Read
        // when first asked for (a list shows few of its friends at a time), with the colour
        // default of the load.
        const RefPtr<Dictionary>& publicDic() const;
        // Whether publicDic has been read (a later load may keep it for the same text).
        bool publicDicRead() const { return publicDic_ != nullptr; }
        bool messageBlocked = false;
        int rank = 0;
        long long exp = 0;
        long long lastMessageSentAt = 0;
        long long bestScore = 0;
        long long seasonScore = 0;
        long long lastSeasonScore = 0;
        // The downloaded profile picture (a sprite frame), set by the lists.
        RefPtr<Ref> picture;
        // Seconds left to show the time until the next heart may be sent.
        int remainTimeCounter = 0;

    private:
        mutable RefPtr<Dictionary> publicDic_;
        int colorIndex_ = 0;
    };

    class KakaotalkFriend : public Ref {
    public:
        static RefPtr<KakaotalkFriend> fromJSON(const rapidjson::Value& entry);

        std::string nickname;
        std::string friendNickname;
        std::string userId;
        std::string profileImageUrl;
        bool messageBlocked = false;
        bool supportedDevice = false;
        long long lastMessageSentAt = 0;
        RefPtr<Ref> picture;
    };

    static GameFriends& getInstance();

    void setGameFriendFromJSON(const rapidjson::Value& result);
    // After a heart or an invitation was sent: the receiver's last-sent time.
    void updateGameFriendsWithJSON(const rapidjson::Value& result);
    bool hasGameFriends() const { return !friendArray->empty() || !talkFriendDic->empty(); }
    LeaderBoardFriend* friendAtIndex(std::size_t i) const {
        return refCast<LeaderBoardFriend>(friendArray->objectAtIndex(i));
    }
    KakaotalkFriend* talkFriend(const std::string& userId) const {
        return refCast<KakaotalkFriend>(talkFriendDic->objectForKey(userId));
    }
    void clear();

    // LeaderBoardFriend, in the service's order.
    RefPtr<Array> friendArray = Array::create();
    // User id text -> KakaotalkFriend.
    RefPtr<Dictionary> talkFriendDic = Dictionary::create();

private:
    GameFriends() = default;

    // The colour default the public dictionaries of friendArray were read with.
    int publicDicColorIndex_ = 0;
};
