#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/ServiceStore.h"

class JsonOut;

// Who is whose friend. On a public server friendships are pairs in the store, made when a player
// enters another's friend code and the other accepts; a player's circle is the player, those
// friends and the simulated players, so every list, ranking and message stays within it and costs
// what the circle holds, not the world. For a LAN party (everyone) every player is in everyone's
// circle, as when the service ran on one machine for one household.
class FriendGraph {
public:
    // As many friends as a messenger's list comfortably shows, and as many as keep the friends
    // answer under 256 KiB with every name and public data at their longest.
    static constexpr long long kMaxFriends = 400;
    // Requests a player may have waiting on others, and waiting for them, at once: enough for a
    // party, too few to spam a stranger's message box.
    static constexpr long long kMaxPendingSent = 20;
    static constexpr long long kMaxPendingReceived = 50;
    // A refused request cannot be sent again for this long.
    static constexpr long long kRefusalSeconds = 7LL * 24 * 60 * 60;
    // Codes read aloud and typed on a phone: no 0/O, 1/I/L.
    static constexpr const char* kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
    static constexpr std::size_t kCodeLength = 8;

    FriendGraph(ServiceStore& store, bool everyone) : store_(store), everyone_(everyone) {}

    bool everyone() const { return everyone_; }

    // The ids in a player's circle, for "user_id IN (sql)" with its parameters: a sub-select where
    // everyone is a friend, else the ids themselves, looked up first. A list of ids keeps every
    // store on the accounts' key (PostgreSQL would scan a few thousand accounts rather than look up
    // fifty), padded to one of a few lengths so that few statements are kept prepared.
    struct Circle {
        std::string sql;
        std::vector<StoreValue> parameters;
    };
    Circle circleOf(long long user);
    // Whether other is in user's circle (a simulated player always is).
    bool inCircle(long long user, long long other);

    // The player's code, made on first ask.
    std::string codeOf(long long user);
    // A typed code as stored: letters uppercased, spaces and dashes dropped; empty when it cannot
    // be a code.
    static std::string normalisedCode(const std::string& typed);

    struct Refused {
        int status;
        std::string message;
    };
    using Outcome = std::optional<Refused>;
    // Sends a request to the code's owner, or accepts the owner's waiting request. made tells
    // whether the two are friends now.
    Outcome request(long long user, const std::string& code, long long now, bool& made);
    // Accepts or refuses the request sender sent user.
    Outcome answer(long long user, long long sender, bool accept, long long now);
    // Ends a friendship; hearts still waiting between the two go with it.
    void remove(long long user, long long other);
    // The requests waiting for user: the sender's id and name only (no picture or scores of a
    // stranger reach the player before accepting).
    void writeWaiting(JsonOut& out, long long user);
    // Everything of an account that is leaving.
    void forget(long long user);

private:
    long long friendCount(long long user);
    Outcome befriend(long long user, long long other, long long now);

    ServiceStore& store_;
    bool everyone_;
};
