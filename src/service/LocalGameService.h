#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <rapidjson/fwd.h>

#include "service/AccountTokens.h"
#include "service/AnsweredRequests.h"
#include "service/EconomyLedger.h"
#include "service/GameTickets.h"
#include "service/FriendGraph.h"
#include "service/HeartRules.h"
#include "service/SandboxStore.h"
#include "service/ServiceExchange.h"
#include "service/ServiceSettings.h"
#include "service/ServiceStore.h"
#include "service/SimulatedFriends.h"
#include "service/WeeklyReset.h"

class JsonOut;

// The messenger's game service for the desktop: accounts and tokens, game info, the player's
// record and hearts, friends and their messages, leaderboards and a sandbox store, answering
// every bridge action with the texts an Android host would carry. Each request is one store
// transaction. Safe to call from several threads: requests are handled one at a time unless the
// store runs transactions side by side. Nothing a request needs lives in the object: several
// instances on one shared store serve one world.
class LocalGameService {
public:
    using TimeSource = std::function<long long()>;
    static constexpr const char* kLeaderboardKey = "DEFAULT";
    static constexpr std::size_t kMaxPrivateDataBytes = 256 * 1024;
    // The public data string the game writes: its last field (at most 99 bytes and its bar)
    // starts within 100 bytes, and the text may come wrapped in a leading quote.
    static constexpr std::size_t kMaxPublicDataBytes = 201;
    // A game message's text and data (the game's own are a few dozen bytes).
    static constexpr std::size_t kMaxMessageBytes = 256;
    // A new account's nickname, from the host, is kept to this many bytes of whole characters.
    static constexpr std::size_t kMaxNicknameBytes = 60;

    // Null when the store cannot be prepared (logged).
    // The clock is the system clock unless one is given.
    static std::unique_ptr<LocalGameService> create(std::unique_ptr<ServiceStore> store, ServiceSettings settings = {},
                                                    SandboxStore::Failure storeFailure = {}, TimeSource clock = {});

    ServiceReply handle(const ServiceRequest& request);

    // The service's clock (seconds); the system clock by default.
    void setClock(TimeSource clock);
    long long now() const;
    const ServiceSettings& settings() const { return settings_; }
    ServiceStore& store() { return *store_; }
    // Runs work on the store as one transaction, one request at a time with the service's own
    // (for the maker's endpoints served beside it). A store failure is logged and gives false.
    bool runInTransaction(const std::function<void(ServiceStore& store, long long now)>& work);
    // After a damaged database file was set aside for this one: new player ids start after every
    // id the kept file may hold, so that none is given twice (ids may sit in players' devices and
    // in others' records). When the kept file cannot tell, they start at kIdsAfterUnknownWorld.
    static constexpr long long kIdsAfterUnknownWorld = 1000000001;
    void continueIdsAfter(const std::string& keptDatabase);
    // The player a live access token belongs to, 0 when none. Never renews: a refresh token is
    // the service's own business. Called inside runInTransaction.
    long long accessTokenOwner(const std::string& accessToken, long long now);

    struct Refusal {
        int status;
        std::string message;
        // With a refused profile upload: the private data kept, for the game to go back to.
        std::optional<std::string> keptPrivateData = {};
    };
    using Outcome = std::optional<Refusal>;  // none: success
    struct Call;

    // The content tables that price uploads and goods: the service's own file, else the game's.
    const Dictionary& content() const;

private:
    LocalGameService(std::unique_ptr<ServiceStore> store, ServiceSettings settings, SandboxStore::Failure failure);
    void prepare();
    // Held while a request runs, when the store cannot run transactions side by side.
    std::unique_lock<std::mutex> serialised();
    void applyWeeklyReset(long long now);

    Outcome init(Call& call);
    Outcome authorized(Call& call);
    Outcome login(Call& call);
    Outcome logout(Call& call);
    Outcome unregister(Call& call);
    Outcome deleteUser(Call& call);
    Outcome localUser(Call& call);
    Outcome friends(Call& call);
    Outcome acknowledge(Call& call);
    Outcome loadGameInfo(Call& call);
    Outcome useHeart(Call& call);
    Outcome updateResult(Call& call);
    Outcome updateMultipleResults(Call& call);
    Outcome loadLeaderboard(Call& call);
    Outcome loadGameFriends(Call& call);
    Outcome loadGameMessages(Call& call);
    Outcome acceptAllGameMessages(Call& call);
    Outcome blockMessage(Call& call);
    Outcome requestFriend(Call& call);
    Outcome answerFriendRequest(Call& call);
    Outcome removeFriend(Call& call);
    Outcome loadGameUserInfo(Call& call);
    Outcome loadHeartInfo(Call& call);
    Outcome updateUser(Call& call);
    Outcome updatePrivateData(Call& call);
    Outcome updatePublicData(Call& call);
    Outcome updateHeart(Call& call);
    Outcome sendGameMessage(Call& call);
    Outcome sendInviteGameMessage(Call& call);
    Outcome acceptGameMessage(Call& call);
    Outcome checkInventory(Call& call);
    Outcome getInventory(Call& call);
    Outcome purchaseRequest(Call& call);
    Outcome purchaseFinish(Call& call);
    Outcome webView(Call& call);

    // The heart-carrying updates: the count must match, then hearts and texts are stored.
    Outcome updateWithHearts(Call& call, bool takesHeart, bool takesPublic, bool takesPrivate);
    Outcome recordScores(Call& call, long long score, long long exp);
    Outcome recordSend(Call& call, long long receiver, long long kind);
    // The upload's private data against the stored one and the ledger (unless clients are trusted).
    Outcome checkUpload(Call& call, const std::string& privateData, long long heartsAdded);
    // Hearts asked for without private data: only what the ledger grants.
    Outcome checkHearts(Call& call, long long heartsAdded);
    // The honey and level-up rewards one started game's result may carry.
    Outcome grantResult(Call& call, long long score, long long exp);
    HeartStock heartsOf(long long userId, long long now);
    void storeHearts(long long userId, HeartStock stock);
    void writeHearts(JsonOut& out, HeartStock stock);
    void writeFriend(JsonOut& out, const StoreRow& row, const std::string& baseUrl);
    // The player's circle (FriendGraph) with the week's highest score first: the columns asked
    // for (with their parameters) of every account the friend list and the leaderboard rank.
    std::vector<StoreRow> rankedCircle(long long user, const std::string& columns, std::vector<StoreValue> parameters);
    long long createAccount(const ServiceRequest& request, const std::string& deviceHash, long long now);
    void renameOnLogin(long long user, const std::string& nickname);
    void deleteGameData(long long userId);

    struct Action;
    static const Action* findAction(const std::string& name);
    // The action's own answer (not the Token answer) to the call's outcome.
    static ServiceAnswer ownAnswer(const Action& action, const Call& call, const Outcome& outcome,
                                   const std::optional<int>& requestTag);
    // The request's idempotency key when its answer is to be kept: an action that must not be
    // applied twice, a session, a usable key. Empty otherwise.
    static std::string keptKey(const Action& action, const Call& call);

    std::unique_ptr<ServiceStore> store_;
    ServiceSettings settings_;
    HeartRules hearts_;
    WeeklyReset week_;
    AccountTokens tokens_;
    SandboxStore sandbox_;
    AnsweredRequests answered_;
    EconomyLedger ledger_;
    GameTickets tickets_;
    RefPtr<Dictionary> content_;
    SimulatedFriends simulated_;
    FriendGraph graph_;
    TimeSource clock_;
    std::mutex mutex_;
};
