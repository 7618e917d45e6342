#pragma once

#include <string>

#include "service/ProfileTransition.h"

class FriendGraph;
class ServiceStore;

// Every change of an account's money and hearts that the service itself grants or confirms, one
// row with its cause, written in the transaction of the change. Money rows wait for the next
// accepted profile upload, which may then hold that much more; heart rows wait for the next
// heart-carrying request. A game is opened by the start that spends its heart and closed by its
// one result.
class EconomyLedger {
public:
    explicit EconomyLedger(ServiceStore& store) : store_(store) {}

    void grant(long long user, const std::string& cause, const EconomyGrants& grant, long long now);
    // A change applied at once (hearts spent, a message's hearts): kept for the account's history.
    void record(long long user, const std::string& cause, const EconomyGrants& change, long long now);
    // Grants not yet taken by an accepted upload (money) or heart request (hearts).
    EconomyGrants pending(long long user);
    void settleMoney(long long user);
    // Takes `hearts` of the waiting heart grants, oldest first; a grant taken in part keeps the
    // rest waiting (several gifts, each added by its own request).
    void settleHearts(long long user, long long hearts);
    // Both at once (uploads taken unchecked).
    void settleAll(long long user);

    void openGame(long long user, long long now);
    // Closes the account's open game; false when none was open (no game, or its result came already).
    bool closeGame(long long user);

    // A gift the message server handed out: "honey", "diamond", "giftPoint" or "strawberry" (hearts).
    void grantEventGift(long long user, const std::string& type, long long value, long long now);
    // Last week's ranking reward, by the player's place among the last-week scores of the
    // player's circle (the ranking the game shows): honey for the first two, hearts for the third.
    void grantRankingReward(long long user, FriendGraph& friends, long long now);
    // The rewards of the invitation counts (10th, 20th, 30th) that a count moving from `before`
    // to `after` reaches.
    void grantInvitationMilestones(long long user, long long before, long long after, long long now);

    void forget(long long user);

private:
    ServiceStore& store_;
};
