/*
 * Answers the game's JSON requests from a stored world of accounts, hearts, scores, friends,
 * messages and sandbox purchases. handle() looks the action up in a table and runs its method in
 * one store transaction, after the weekly reset, the token check, the player's lock and the search
 * for a kept answer. The methods share a Call, add members to its result and return an Outcome,
 * which is empty on success and otherwise holds a refusal. Rewards are granted to the ledger as
 * they are earned, and checked profile uploads are weighed against what is pending there.
 */
#include "service/LocalGameService.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "bridge/GameUserInfo.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/core/JsonMembers.h"
#include "engine/core/JsonReader.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Log.h"
#include "profile/ContentTables.h"
#include "service/JsonOut.h"
#include "service/ProfileTransition.h"
#include "service/ServiceSchema.h"
#include "service/ServiceStatus.h"
#include "service/SqliteStore.h"
#include "service/StoredText.h"

namespace {

using J = JsonMembers;
using Value = rapidjson::Value;

// The kinds of an account row. Messages go to accounts that are not kTalkKind, invitations only to
// those that are.
constexpr long long kPlayerKind = 0;
constexpr long long kTalkKind = 2;
// The kinds of a row in sends, a numbering apart from the account kinds above. The two intervals
// are kept per kind, so a heart to someone does not delay an invitation.
constexpr long long kHeartSend = 0;
constexpr long long kInvitationSend = 1;
// In long long, so that a number of days multiplied by it is computed in 64 bits.
constexpr long long kDay = 24LL * 60 * 60;
constexpr long long kFirstPlayerId = 88000001;
// The game counts scores and experience in int: more in one result cannot be true, and a total
// stops there rather than wrapping a column.
constexpr long long kMaxCounter = INT32_MAX;
// The game adds these gift points for every heart sent to a friend.
constexpr long long kGiftPerHeartSent = 3;
// A level-up's hearts; the diamonds of reaching level 5.
constexpr long long kLevelUpHearts = 5;
constexpr long long kLevelFiveDiamonds = 10;
constexpr long long kEarlyAcceptSeconds = 60 * 60;
constexpr long long kEarlyAcceptGift = 5;

// The game's reward of every invitation sent. Those of 10, 20 and 30 invitations follow the
// invitation server's count (InviteCountRoute).
constexpr EconomyGrants kInvitationReward{.gold = 1000, .gift = 10};

// The columns a friend row is written from (writeFriend reads them by position).
constexpr const char* kFriendColumns =
    "user_id, nickname, picture, public_data, message_blocked, exp, best_score, season_score, last_season_score,"
    " supported_device";

// A refusal with no kept private data. Since an Outcome is empty on success, callers write "if
// (Outcome refused = ...) return refused": true means that the request stops.
LocalGameService::Refusal badRequest(const std::string& message) { return {ServiceStatus::kBadRequest, message}; }

// Texts as the game writes them and any store can keep them.
LocalGameService::Outcome profileRefusal(const std::string& publicData, const std::string& privateData) {
    // Counted in bytes, not characters, and a text of exactly the limit still passes. The two
    // texts have separate limits.
    if (publicData.size() > LocalGameService::kMaxPublicDataBytes ||
        privateData.size() > LocalGameService::kMaxPrivateDataBytes)
        return badRequest("the profile is too large");
    if (!StoredText::valid(publicData) || !StoredText::valid(privateData))
        return badRequest("the profile is not UTF-8 text");
    return {};
}

// A stored picture path as the address the client reached the service at; none stays none.
std::string pictureUrl(const std::string& baseUrl, const std::string& path) { return path.empty() ? path : baseUrl + path; }

// A user id given as a number or a decimal text; 0 when it is neither.
long long idMember(const Value& request, const char* name) {
    // strtoll stops at the first character that is not part of a number, so the whole text counts
    // only when it stops at the end: "42" gives 42, "42x" gives 0 and an empty text gives 0. A
    // request that really says 0 cannot be told from a bad one.
    std::string text = J::idText(request, name);
    char* end = nullptr;
    long long id = std::strtoll(text.c_str(), &end, 10);
    return (!text.empty() && *end == '\0') ? id : 0;
}

// The private data as the bridge sends it: a JSON object (or, in UpdateMultipleResults, its
// text). Empty when the member is missing or neither.
std::string privateText(const Value& request) {
    // A text is passed on as it stands, without being parsed here; checkUpload parses it later,
    // unless clients are trusted. An object is turned into its JSON text, so that both forms are
    // stored alike. Callers that need the member take an empty result as a refusal.
    const Value* member = J::find(request, "private_data");
    if (!member) return {};
    if (member->IsString()) return member->GetString();
    return member->IsObject() ? J::textOrJson(request, "private_data") : std::string();
}

// The version "0.1" of a build "0.1.0": what the service reports as current and minimum.
std::string versionNumber() {
    std::string version = ZUMBLO_VERSION;
    // Cuts before the second dot: in "0.1.0" the dots stand at 1 and 3, so substr(0, 3) gives
    // "0.1". With fewer than two dots second is npos, and the whole text is returned.
    std::size_t first = version.find('.');
    std::size_t second = first == std::string::npos ? first : version.find('.', first + 1);
    return version.substr(0, second);
}

// The start of the month in UTC, for the monthly count of invitations. gmtime_r and timegm both
// work in UTC, so the server's time zone does not move the limit: the 17th at 15:20 becomes the
// 1st at 00:00:00 of the same month.
long long monthStart(long long now) {
    std::time_t t = static_cast<std::time_t>(now);
    std::tm parts{};
    gmtime_r(&t, &parts);
    parts.tm_mday = 1;
    parts.tm_hour = parts.tm_min = parts.tm_sec = 0;
    return static_cast<long long>(timegm(&parts));
}

// Builds the envelope of an answer: the action, the tag if there is one, and the body under
// "result" or "error". The body is inserted raw, so it must already be one complete JSON value; a
// plain text here would break the whole answer.
std::string answerText(const std::string& action, const std::optional<int>& tag, const char* part,
                       const std::string& body) {
    JsonOut out;
    out.beginObject().member("action", action);
    if (tag) out.member("tag", *tag);
    out.rawMember(part, body).endObject();
    return out.str();
}

// The private data is written only when the refusal carries some, as a refused upload does, so
// that the game gets the profile the service holds along with the reason.
std::string errorBody(int status, const std::string& message, const std::optional<std::string>& keptPrivateData = {}) {
    JsonOut out;
    out.beginObject().member("status", status).member("message", message);
    if (keptPrivateData) out.member("private_data", *keptPrivateData);
    out.endObject();
    return out.str();
}

// Writes both tokens even when they are empty: an empty pair is how logout, unregister and init
// report that the client's tokens are gone.
std::string tokenBody(const TokenPair& tokens) {
    JsonOut out;
    out.beginObject().member("access_token", tokens.access).member("refresh_token", tokens.refresh).endObject();
    return out.str();
}

} // namespace

// What one run of a request works with. It holds references to the parsed document and the
// request, which handle() owns, so a Call must not outlive handle().
struct LocalGameService::Call {
    Call(const Value& request, const ServiceRequest& from, long long now) : request(request), from(from), now(now) {}

    const Value& request;
    const ServiceRequest& from;
    // Read once for the request, so that all its rules and stored times agree, also when the
    // transaction is run again.
    long long now;
    // The player the request speaks for; 0 means nobody. Set from the tokens by handle(), and by
    // init and login for those who come without a valid session.
    long long user = 0;
    // handle() opens and closes this object around the action's method, which adds members only.
    // On a refusal the members written so far are dropped and an error is sent instead.
    JsonOut result;
    // A Token answer sent before the action's own answer.
    std::optional<TokenPair> tokenAnswer;
    // Replaces the request's tag in the answer.
    std::optional<int> tag;
};

// Harmless: sent again, the request may simply run again (it only reads, or it ends the session
// it came with, so a copy finds none). Answered: sent again with its idempotency key, it gets its
// first answer instead of being applied twice.
enum class Repeat { Harmless, Answered };

// Anyone: no account needed. Account: a valid token is needed. OwnDeletion: without a token
// there is nothing to delete and the answer is success; a wrong token is refused.
enum class Access { Anyone, Account, OwnDeletion };

// One row of the action table. The answer name can differ from the request's, as LoginWebview is
// answered as Login. The repeat value decides both whether the answer is kept and, in isolationOf,
// how the transaction is isolated.
struct LocalGameService::Action {
    const char* name;
    const char* answerName;
    Access access;
    Repeat repeat;
    Outcome (LocalGameService::*run)(Call&);
};

// Finds the row by exact name, case included, or returns nullptr. The pointer leads into a static
// table and stays valid after the call.
const LocalGameService::Action* LocalGameService::findAction(const std::string& name) {
    using S = LocalGameService;
    // A new action that changes something a second run would change again must be Answered, or a
    // repeated request applies it twice. If it reaches into other players' rows, its name also
    // belongs in the list of isolationOf.
    static const Action actions[] = {
        {"Init", "Init", Access::Anyone, Repeat::Harmless, &S::init},
        {"Authorized", "Authorized", Access::Anyone, Repeat::Harmless, &S::authorized},
        {"Login", "Login", Access::Anyone, Repeat::Harmless, &S::login},
        {"LoginWebview", "Login", Access::Anyone, Repeat::Harmless, &S::login},
        {"Logout", "Logout", Access::Account, Repeat::Harmless, &S::logout},
        {"LocalUser", "LocalUser", Access::Account, Repeat::Harmless, &S::localUser},
        {"Unregister", "Unregister", Access::OwnDeletion, Repeat::Harmless, &S::unregister},
        {"DeleteUser", "DeleteUser", Access::OwnDeletion, Repeat::Answered, &S::deleteUser},
        {"Friends", "Friends", Access::Account, Repeat::Harmless, &S::friends},
        {"SendMessage", "SendMessage", Access::Account, Repeat::Harmless, &S::acknowledge},
        {"SendImageMessage", "SendImageMessage", Access::Account, Repeat::Harmless, &S::acknowledge},
        {"SendInviteImageMessage", "SendInviteImageMessage", Access::Account, Repeat::Harmless, &S::acknowledge},
        {"PostToKakaoStory", "PostToKakaoStory", Access::Account, Repeat::Harmless, &S::acknowledge},
        {"LoadGameInfo", "LoadGameInfo", Access::Account, Repeat::Harmless, &S::loadGameInfo},
        {"UseHeart", "UseHeart", Access::Account, Repeat::Answered, &S::useHeart},
        {"UpdateResult", "UpdateResult", Access::Account, Repeat::Answered, &S::updateResult},
        {"UpdateMultipleResults", "UpdateMultipleResults", Access::Account, Repeat::Answered, &S::updateMultipleResults},
        {"LoadLeaderboard", "LoadLeaderboard", Access::Account, Repeat::Harmless, &S::loadLeaderboard},
        {"LoadGameFriends", "LoadGameFriends", Access::Account, Repeat::Harmless, &S::loadGameFriends},
        {"LoadGameMessages", "LoadGameMessages", Access::Account, Repeat::Harmless, &S::loadGameMessages},
        {"AcceptAllGameMessages", "AcceptAllGameMessages", Access::Account, Repeat::Answered, &S::acceptAllGameMessages},
        {"BlockMessage", "BlockMessage", Access::Account, Repeat::Answered, &S::blockMessage},
        {"RequestFriend", "RequestFriend", Access::Account, Repeat::Answered, &S::requestFriend},
        {"AnswerFriendRequest", "AnswerFriendRequest", Access::Account, Repeat::Answered, &S::answerFriendRequest},
        {"RemoveFriend", "RemoveFriend", Access::Account, Repeat::Answered, &S::removeFriend},
        {"LoadGameUserInfo", "LoadGameUserInfo", Access::Account, Repeat::Harmless, &S::loadGameUserInfo},
        {"LoadHeartInfo", "LoadHeartInfo", Access::Account, Repeat::Harmless, &S::loadHeartInfo},
        {"UpdateUser", "UpdateUser", Access::Account, Repeat::Answered, &S::updateUser},
        {"UpdatePrivateData", "UpdatePrivateData", Access::Account, Repeat::Answered, &S::updatePrivateData},
        {"UpdatePublicData", "UpdatePublicData", Access::Account, Repeat::Answered, &S::updatePublicData},
        {"UpdateHeart", "UpdateHeart", Access::Account, Repeat::Answered, &S::updateHeart},
        {"SendGameMessage", "SendGameMessage", Access::Account, Repeat::Answered, &S::sendGameMessage},
        {"SendInviteGameMessage", "SendInviteGameMessage", Access::Account, Repeat::Answered, &S::sendInviteGameMessage},
        {"AcceptGameMessage", "AcceptGameMessage", Access::Account, Repeat::Answered, &S::acceptGameMessage},
        {"InAppPurchaseCheckInventory", "InAppPurchaseCheckInventory", Access::Account, Repeat::Harmless, &S::checkInventory},
        {"InAppPurchaseGetInventory", "InAppPurchaseGetInventory", Access::Account, Repeat::Harmless, &S::getInventory},
        {"InAppPurchaseRequest", "InAppPurchaseRequest", Access::Account, Repeat::Answered, &S::purchaseRequest},
        {"InAppPurchaseFinish", "InAppPurchaseFinish", Access::Account, Repeat::Answered, &S::purchaseFinish},
        {"WebView", "WebView", Access::Account, Repeat::Harmless, &S::webView},
    };
    for (const Action& action : actions)
        if (name == action.name) return &action;
    return nullptr;
}

// Returns nullptr when there is no store or when preparing it throws a StoreError; other
// exceptions pass through to the caller. On success the service owns the store.
std::unique_ptr<LocalGameService> LocalGameService::create(std::unique_ptr<ServiceStore> store,
                                                           ServiceSettings settings,
                                                           SandboxStore::Failure storeFailure, TimeSource clock) {
    if (!store) return nullptr;
    std::unique_ptr<LocalGameService> service(new LocalGameService(std::move(store), std::move(settings), storeFailure));
    // Before prepare(), which reads the time for the first season start and for the simulated
    // players.
    service->setClock(std::move(clock));
    try {
        service->prepare();
    } catch (const StoreError& error) {
        Log::error("game service: cannot prepare its store: %s", error.what());
        return nullptr;
    }
    return service;
}

// The helpers are built on *store_, and tickets_ also on ledger_, while several read settings_.
// Members are initialised in the order the class declares them, not in the order of this list, so
// store_, settings_ and ledger_ must stay declared ahead of those that use them.
LocalGameService::LocalGameService(std::unique_ptr<ServiceStore> store, ServiceSettings settings,
                                   SandboxStore::Failure failure)
    : store_(std::move(store)), settings_(std::move(settings)),
      hearts_(settings_.maxHeart, settings_.rechargeableHeart, settings_.heartRegenInterval),
      week_(settings_.scoreResetWday, settings_.scoreResetHour),
      tokens_(*store_, settings_.accessTokenLifetime, settings_.refreshTokenLifetime), sandbox_(*store_, failure),
      answered_(*store_), ledger_(*store_), tickets_(*store_, ledger_, settings_),
      simulated_(*store_, settings_),
      graph_(*store_, settings_.everyoneFriends), clock_([] { return Clock::nowSeconds(); }) {
    // Read also when uploads are trusted: the ledger's purchase rows are priced from it.
    if (!settings_.contentFile.empty()) content_ = ContentTables::loadFile(settings_.contentFile);
    // Only reports which tables will be used; content() makes the same choice and falls back to
    // the game's own tables when content_ is empty.
    if (!settings_.trustClients)
        Log::info("game service: profile uploads are checked against %s", content_ ? settings_.contentFile.c_str()
                                                                                   : "the game's content tables");
    if (failure.kind != SandboxStore::Failure::Kind::None)
        Log::warning("game service: sandbox store set to fail: %s", failure.describe().c_str());
}

void LocalGameService::prepare() {
    // The tables must exist before the transaction below writes its first rows.
    ServiceSchema::create(*store_);
    store_->transaction([&] {
        long long t = now();
        simulated_.seedIfMissing(t);
        // Written only once. A later start keeps the stored value, so a week that ended while the
        // service was down is still noticed by applyWeeklyReset. In a new database it is the
        // latest reset, and the first request therefore resets nothing.
        store_->execute("INSERT INTO meta (key, value) VALUES ('season_start', ?) ON CONFLICT (key) DO NOTHING",
                        {week_.last(t)});
    });
}

void LocalGameService::setClock(TimeSource clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty clock puts the system clock back, so clock_ can be called without a test.
    clock_ = clock ? std::move(clock) : TimeSource([] { return Clock::nowSeconds(); });
}

long long LocalGameService::now() const { return clock_(); }

// Starts a new ranking week when the stored season start lies before the latest reset. handle()
// calls it at the head of each transaction, before scores are read or written, so no timer is
// needed: the first request after the reset does the work.
void LocalGameService::applyWeeklyReset(long long now) {
    // A season start at or past the latest reset means that the week still runs. A clock set back
    // also lands here and resets nothing.
    long long seasonStart = store_->queryInteger("SELECT value FROM meta WHERE key = 'season_start'", {});
    long long current = week_.last(now);
    if (seasonStart >= current) return;
    // Claimed by one conditional update: of the requests that find the week over at once (on
    // several instances), one resets it.
    if (store_->query("UPDATE meta SET value = ? WHERE key = 'season_start' AND CAST(value AS BIGINT) = ? RETURNING key",
                      {current, seasonStart})
            .empty())
        return;
    // One week passed: the season becomes the last season; more than one: last season was empty.
    // One statement, writing only the accounts that had a score (most of a large world had none).
    bool oneWeek = seasonStart == current - WeeklyReset::kWeek;
    store_->execute(std::string("UPDATE accounts SET last_season_score = ") + (oneWeek ? "season_score" : "0") +
                    ", season_score = 0 WHERE season_score <> 0 OR last_season_score <> 0");
    // Reached only by the request that won the update above. The claim and the score changes
    // belong to the caller's transaction, so they are kept or lost together.
    Log::info("game service: a new ranking week began at %s", WeeklyReset::text(current).c_str());
}

// Returns a lock that the caller holds for its scope. It is taken only when the store cannot run
// transactions beside each other; otherwise it comes back unlocked, and the database and lockKey
// keep requests apart.
std::unique_lock<std::mutex> LocalGameService::serialised() {
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    if (!store_->runsConcurrently()) lock.lock();
    return lock;
}

// Runs work in one transaction and turns any exception into a log line and false. A store may run
// a transaction again, so work must bear being repeated; the time is read outside it and is the
// same for each run.
bool LocalGameService::runInTransaction(const std::function<void(ServiceStore& store, long long now)>& work) {
    std::unique_lock<std::mutex> lock = serialised();
    long long at = now();
    try {
        store_->transaction([&] { work(*store_, at); });
        return true;
    } catch (const std::exception& error) {
        Log::error("game service: a store operation failed: %s", error.what());
        return false;
    }
}

// Makes a new world's player ids go on after those of a database file that was set aside, so that
// an id from the old world is not given to someone else.
void LocalGameService::continueIdsAfter(const std::string& keptDatabase) {
    std::optional<long long> highest;
    // Both sources are needed: the highest account may have been deleted since, and the counter
    // still knows its id. With accounts up to 88000005 and a counter of 88000009 the two give
    // 88000005 and 88000008, and new ids start at 88000009.
    for (const char* sql : {"SELECT MAX(user_id) FROM accounts", "SELECT value - 1 FROM meta WHERE key = 'next_user_id'"}) {
        if (std::optional<long long> id = SqliteStore::readInteger(keptDatabase, sql))
            highest = std::max(highest.value_or(0), *id);
    }
    // When neither query gives a number, the start falls back to a fixed id instead of to the
    // usual first one.
    long long first = highest ? *highest + 1 : kIdsAfterUnknownWorld;
    if (!highest)
        Log::error("game service: no player id can be read from the kept file %s; new ids start at %lld",
                   keptDatabase.c_str(), first);
    runInTransaction([&](ServiceStore& store, long long) {
        // The counter is only raised. If this database has already counted further, its own value
        // stands.
        long long next = store.queryInteger("SELECT value FROM meta WHERE key = 'next_user_id'", {}, kFirstPlayerId);
        if (next < first) ServiceSchema::setMeta(store, "next_user_id", first);
    });
    Log::info("game service: new player ids start at %lld at the earliest, after those of %s", first,
              keptDatabase.c_str());
}

// The player an access token belongs to, or 0. The refresh token is left empty, so the access
// token alone has to prove the session.
long long LocalGameService::accessTokenOwner(const std::string& accessToken, long long now) {
    return tokens_.check(TokenPair{accessToken, {}}, now).userId;
}

namespace {

// Most actions change only their own player's rows, locked for the request (lockKey), and the
// reads among them run beside each other. The friend graph's changes and an account's deletion
// reach into other players' rows: the database decides those whole.
ServiceStore::Isolation isolationOf(const std::string& action, Repeat repeat) {
    // Looked up before the repeat value, since it matters more: Unregister is Harmless to repeat,
    // yet it deletes rows that belong to other players' records and needs the strict isolation.
    for (const char* whole : {"RequestFriend", "AnswerFriendRequest", "RemoveFriend", "Unregister", "DeleteUser"})
        if (action == whole) return ServiceStore::Isolation::Serial;
    // A Harmless action may still write a little, such as hearts that came back or expired
    // messages, but these are rows of its own player, which lockKey covers.
    return repeat == Repeat::Harmless ? ServiceStore::Isolation::LockedReads : ServiceStore::Isolation::Locked;
}

} // namespace

// Takes one request text and returns its answers in sending order. A text without an action name
// gets an empty reply, since there is nothing to address an answer to; an unknown action gets an
// error that repeats its name. Both leave before a lock or the store is touched.
ServiceReply LocalGameService::handle(const ServiceRequest& request) {
    rapidjson::Document document;
    const Value* name = JsonReader::parse(document, request.text) ? J::find(document, "action") : nullptr;
    if (!name || !name->IsString()) {
        Log::warning("game service: a request that is not a JSON object with an action; not answered");
        return {};
    }
    // A tag that is absent or not a number leaves the answer without one; it is no reason to
    // refuse the request.
    std::optional<int> requestTag;
    if (const Value* tag = J::find(document, "tag"); tag && tag->IsNumber()) requestTag = J::int32(document, "tag");
    const Action* action = findAction(name->GetString());
    if (!action) {
        Log::warning("game service: unknown action %s", name->GetString());
        return {{false, answerText(name->GetString(), requestTag, "error",
                                   errorBody(ServiceStatus::kBadRequest, "unknown action"))}};
    }

    // Held until handle() returns, so with a store that does not run concurrently the next request
    // starts after this one's transaction has ended.
    std::unique_lock<std::mutex> lock = serialised();
    long long at = now();
    // Made anew for every run of the transaction (a store may run it again).
    std::optional<Call> attempt;
    // Lives outside the transaction, because the answer may be sent only after the commit. Each
    // run assigns it anew.
    std::optional<ServiceAnswer> own;
    try {
        store_->transaction([&] {
            // emplace discards the Call of an earlier run, and with it half-written members and
            // tokens whose rows were rolled back.
            Call& call = attempt.emplace(document, request, at);
            // First of all, so that a score of the new week is not compared with a season score of
            // the old one.
            applyWeeklyReset(call.now);
            // The check may also renew the session. It comes before the lock, since the lock's key
            // is the player's id.
            AccountTokens::Check session = tokens_.check(request.tokens, call.now);
            call.user = session.userId;
            // From here on, other requests of the same player wait, so what is read about hearts,
            // messages or the ledger still holds when it is written back. Without a player there
            // is nothing to lock.
            if (call.user != 0) store_->lockKey(call.user);
            if (!session.renewed.empty()) call.tokenAnswer = session.renewed;
            std::string key = keptKey(*action, call);
            if (!key.empty()) {
                // Searched after the lock, so of two copies arriving together the second finds the
                // answer of the first.
                if (std::optional<AnsweredRequests::Found> kept = answered_.find(call.user, key, request.text)) {
                    if (!kept->sameRequest) {
                        // The same key with another text is a mix-up, not a repeat. The refusal is
                        // returned without being kept, so the first request's answer stays under
                        // its key.
                        own = ownAnswer(*action, call, badRequest("the request key was used for another request"),
                                        requestTag);
                        return;
                    }
                    Log::info("game service: %s sent again; its first answer is given again", action->name);
                    own = kept->answer;
                    return;
                }
            }
            // True when the client sent either token, valid or not. Only OwnDeletion needs it, to
            // tell a client without an account from one with a wrong token.
            bool presented = !request.tokens.access.empty() || !request.tokens.refresh.empty();
            // For Unregister without tokens, presented is false, so its method runs and reports
            // success with nothing to delete. With a token that names nobody, presented is true
            // and the player is 0, so it is refused. Account actions are refused in both cases.
            bool refused = action->access == Access::Account ? call.user == 0
                         : action->access == Access::OwnDeletion ? presented && call.user == 0
                                                                 : false;
            // A refusal is a value and not an exception, so the transaction still ends normally:
            // what the method wrote before refusing, such as regenerated hearts, is kept, and so
            // is the refusal itself when there is a key.
            Outcome outcome;
            call.result.beginObject();
            if (refused) outcome = Refusal{ServiceStatus::kNotAuthorized, "the access token is missing or wrong"};
            else outcome = (this->*action->run)(call);
            call.result.endObject();
            own = ownAnswer(*action, call, outcome, requestTag);
            // The answer is kept by the transaction that applied the request, or by none.
            if (!key.empty()) answered_.keep(call.user, key, request.text, *own, call.now);
        }, isolationOf(action->name, action->repeat));
    } catch (const StoreOutcomeUnknown& error) {
        // It may have been applied: not the "not kept" answer, so that the game sends it again
        // with its key, and the kept answer (or a first run) settles it.
        Log::error("game service: %s may or may not have been kept: %s", action->name, error.what());
        // The transaction can fail before its work has begun, for instance on connecting. The
        // answer below still needs a Call for its tag.
        if (!attempt) attempt.emplace(document, request, at);
        // New tokens must not go out when their rows may not have been kept: the client would
        // replace a working pair with one the store does not know.
        attempt->tokenAnswer.reset();
        own = ownAnswer(*action, *attempt,
                        Refusal{ServiceStatus::kUnreachable, "the game service could not tell whether it was kept"},
                        requestTag);
    } catch (const std::exception& error) {  // the store's errors, and anything else gone wrong
        Log::error("game service: %s failed in the store: %s", action->name, error.what());
        // As above, there may be no Call yet; here the failure is certain, so the answer says that
        // nothing was kept.
        if (!attempt) attempt.emplace(document, request, at);
        attempt->tokenAnswer.reset();
        own = ownAnswer(*action, *attempt,
                        Refusal{ServiceStatus::kStoreFailure, "the game service could not keep its data"}, requestTag);
    }

    ServiceReply reply;
    // The Token answer goes first, so the client has the new pair, or knows its old one is gone,
    // before it handles the action's answer. An attempt exists on each path that leads here.
    if (attempt->tokenAnswer)
        reply.push_back({true, answerText("Token", std::nullopt, "result", tokenBody(*attempt->tokenAnswer))});
    reply.push_back(*own);
    return reply;
}

// Turns an Outcome into the action's answer. It uses the answer name of the table, and a tag set
// by the sandbox store wins over the tag of the request.
ServiceAnswer LocalGameService::ownAnswer(const Action& action, const Call& call, const Outcome& outcome,
                                          const std::optional<int>& requestTag) {
    std::optional<int> tag = call.tag ? call.tag : requestTag;
    if (!outcome) return {true, answerText(action.answerName, tag, "result", call.result.str())};
    Log::info("game service: %s refused with %d (%s)", action.name, outcome->status, outcome->message.c_str());
    return {false, answerText(action.answerName, tag, "error", errorBody(outcome->status, outcome->message, outcome->keptPrivateData))};
}

// The key under which the answer is kept, or an empty text for not keeping it. Keeping needs an
// Answered action, a known player and a usable key; a badly formed key is ignored, and the request
// runs as if it had none.
std::string LocalGameService::keptKey(const Action& action, const Call& call) {
    const std::string& key = call.from.requestKey;
    if (action.repeat != Repeat::Answered || call.user == 0 || key.empty()) return {};
    if (AnsweredRequests::usableKey(key)) return key;
    Log::warning("game service: a request key that is not a short text of letters and digits; ignored");
    return {};
}

// ---- accounts

LocalGameService::Outcome LocalGameService::init(Call& call) {
    // The host's own tokens were checked (and renewed) already; these are the game's stored ones.
    TokenPair stored{J::text(call.request, "access_token"), J::text(call.request, "refresh_token")};
    // Nothing to do when the host's tokens already named a player, or when the game has none
    // stored.
    if (call.user != 0 || stored.empty()) return {};
    AccountTokens::Check session = tokens_.check(stored, call.now);
    call.user = session.userId;
    // An empty pair tells the game to drop tokens that no longer name anyone. Tokens that are
    // still good are answered only when they were renewed.
    if (session.userId == 0) {
        Log::info("game service: the stored tokens are no longer valid; cleared");
        call.tokenAnswer = TokenPair{};
    } else if (!session.renewed.empty()) {
        call.tokenAnswer = session.renewed;
    }
    return {};
}

LocalGameService::Outcome LocalGameService::authorized(Call& call) {
    // Written as a text, not as a JSON boolean.
    call.result.member("authorized", call.user != 0 ? "true" : "false");
    return {};
}

// The device is the identity: its digest leads to the account, and a device seen for the first
// time gets a new one. Each login issues a new token pair, which goes out as a Token answer ahead
// of an empty result.
LocalGameService::Outcome LocalGameService::login(Call& call) {
    if (call.from.deviceId.empty()) return badRequest("the host names no device");
    // Accounts are stored and found by this digest, so the device id itself is not written to the
    // accounts table.
    std::string deviceHash = AccountTokens::digest(call.from.deviceId);
    long long user = store_->queryInteger("SELECT user_id FROM accounts WHERE device_hash = ?", {deviceHash});
    if (user == 0) user = createAccount(call.from, deviceHash, call.now);
    else renameOnLogin(user, call.from.nickname);
    call.user = user;
    call.tokenAnswer = tokens_.issue(user, call.now);
    return {};
}

// Friends see the name the player logs in with, also when it changed since the account was made.
void LocalGameService::renameOnLogin(long long user, const std::string& nickname) {
    // The name is repaired and limited to kMaxNicknameBytes before it is stored. If nothing is
    // left of it, the old name stays.
    std::string name = StoredText::repaired(nickname, kMaxNicknameBytes);
    // The last condition spares a write when the name is the same, as it is on an ordinary login.
    if (!name.empty()) store_->execute("UPDATE accounts SET nickname = ? WHERE user_id = ? AND nickname <> ?", {name, user, name});
}

// Takes the next id, adds the account row with a full set of rechargeable hearts, lets the
// simulated players welcome the newcomer and returns the id. It runs in login's transaction, so a
// failure leaves no half-made account.
long long LocalGameService::createAccount(const ServiceRequest& request, const std::string& deviceHash, long long now) {
    // Ids are never given twice: an unregistered player's id may still sit in others' records.
    // Claimed by one statement, so that accounts made at the same moment get different ones.
    store_->execute("INSERT INTO meta (key, value) VALUES ('next_user_id', ?) ON CONFLICT (key) DO NOTHING",
                    {kFirstPlayerId});
    // Raises the counter and returns its value from before. For the first account it goes from
    // 88000001 to 88000002, and the player gets 88000001.
    long long id = store_->queryInteger("UPDATE meta SET value = CAST(value AS BIGINT) + 1 WHERE key = 'next_user_id'"
                                        " RETURNING CAST(value AS BIGINT) - 1",
                                        {});
    std::string nickname = StoredText::repaired(request.nickname, kMaxNicknameBytes);
    // A name that is empty after the repair gets a default, so friend lists have something to
    // show.
    if (nickname.empty()) nickname = "플레이어";
    store_->execute(
        "INSERT INTO accounts (user_id, kind, device_hash, nickname, heart, created_at) VALUES (?, ?, ?, ?, ?, ?)",
        {id, kPlayerKind, deviceHash, nickname, static_cast<long long>(settings_.rechargeableHeart), now});
    simulated_.welcome(id, now);
    Log::info("game service: new account %lld", id);
    return id;
}

LocalGameService::Outcome LocalGameService::logout(Call& call) {
    // Ends all sessions of the player, not just the one this request came with.
    tokens_.revokeAll(call.user);
    call.tokenAnswer = TokenPair{};
    return {};
}

// Resets the player's game but leaves the account: id, device, nickname and tokens stay, so the
// player goes on as a beginner. Shared by deleteUser and unregister.
void LocalGameService::deleteGameData(long long userId) {
    store_->execute(
        "UPDATE accounts SET message_blocked = 0, exp = 0, heart = ?, heart_regen_starts_at = 0, private_data = '',"
        " public_data = '', best_score = 0, season_score = 0, last_season_score = 0 WHERE user_id = ?",
        {static_cast<long long>(settings_.rechargeableHeart), userId});
    // Only what the player received goes here. Messages already sent lie in friends' inboxes and
    // stay, unless unregister removes them.
    store_->execute("DELETE FROM messages WHERE receiver_id = ?", {userId});
    // With these rows the waiting times for hearts and invitations are gone, and with the
    // invitations the monthly count starts again from 0.
    store_->execute("DELETE FROM sends WHERE sender_id = ?", {userId});
    store_->execute("DELETE FROM invitations WHERE sender_id = ?", {userId});
    ledger_.forget(userId);
    tickets_.forget(userId);
}

LocalGameService::Outcome LocalGameService::deleteUser(Call& call) {
    // Without a player there is nothing to delete, which counts as success; a wrong token was
    // already refused by handle().
    if (call.user != 0) deleteGameData(call.user);
    return {};
}

// Removes the account and its traces at other players. The next login from the same device finds
// no row and makes a new account with a new id.
LocalGameService::Outcome LocalGameService::unregister(Call& call) {
    if (call.user == 0) return {};
    deleteGameData(call.user);
    sandbox_.forget(call.user);
    answered_.forget(call.user);
    graph_.forget(call.user);
    // deleteGameData removed the rows the player sent; these are the ones others sent to the
    // player, followed by the messages still waiting in other inboxes.
    store_->execute("DELETE FROM sends WHERE receiver_id = ?", {call.user});
    store_->execute("DELETE FROM messages WHERE sender_id = ?", {call.user});
    store_->execute("DELETE FROM accounts WHERE user_id = ?", {call.user});
    // All sessions end, and the empty pair tells the client to drop its tokens.
    tokens_.revokeAll(call.user);
    call.tokenAnswer = TokenPair{};
    Log::info("game service: account %lld unregistered", call.user);
    return {};
}

LocalGameService::Outcome LocalGameService::localUser(Call& call) {
    std::vector<StoreRow> rows =
        store_->query("SELECT nickname, picture, message_blocked FROM accounts WHERE user_id = ?", {call.user});
    // The token can name a player whose account row is gone.
    if (rows.empty()) return badRequest("no such account");
    call.result.member("user_id", call.user).member("nickname", rows[0].text(0));
    call.result.member("profile_image_url", pictureUrl(call.from.baseUrl, rows[0].text(1)));
    // The first 16 characters of the id's digest. friends() derives it in the same way from the
    // same decimal text, so a player has one hash in both answers; change them together.
    call.result.member("hashed_talk_user_id", AccountTokens::digest(std::to_string(call.user)).substr(0, 16));
    call.result.member("country_iso", "KR").member("message_blocked", rows[0].integer(2) != 0);
    call.result.member("verified", true);
    return {};
}

// Writes two lists through one lambda: the player's circle without the player, and the messenger
// friends, who are the same accounts for each player.
LocalGameService::Outcome LocalGameService::friends(Call& call) {
    FriendGraph::Circle circle = graph_.circleOf(call.user);
    // The condition is pasted into the SQL, so it must come from code and carry its values as
    // placeholders. The parameters are passed in the order in which those placeholders appear.
    auto list = [&](const char* name, const std::string& where, std::vector<StoreValue> parameters) {
        call.result.beginArray(name);
        for (const StoreRow& row : store_->query(
                 "SELECT user_id, nickname, picture, message_blocked, supported_device FROM accounts WHERE " + where +
                     " ORDER BY user_id",
                 parameters)) {
            call.result.beginObject().member("user_id", row.integer(0));
            call.result.member("hashed_talk_user_id", AccountTokens::digest(row.text(0)).substr(0, 16));
            call.result.member("nickname", row.text(1)).member("friend_nickname", row.text(1));
            call.result.member("profile_image_url", pictureUrl(call.from.baseUrl, row.text(2)));
            call.result.member("message_blocked", row.integer(3) != 0).member("supported_device", row.integer(4) != 0);
            call.result.endObject();
        }
        call.result.endArray();
    };
    // The circle's own values come first, because its SQL stands before the placeholder for the
    // player's id.
    std::vector<StoreValue> inCircle = circle.parameters;
    inCircle.push_back(call.user);
    list("app_friends_info", "user_id IN (" + circle.sql + ") AND user_id <> ?", inCircle);
    list("friends_info", "kind = ?", {kTalkKind});
    return {};
}

LocalGameService::Outcome LocalGameService::acknowledge(Call&) { return {}; }

LocalGameService::Outcome LocalGameService::webView(Call& call) {
    const Value* url = J::find(call.request, "url");
    // The address is only checked to be a text and logged. The answer is an empty success.
    if (!url || !url->IsString()) return badRequest("the web view needs an address");
    Log::info("game service: web view asked for %s", url->GetString());
    return {};
}

// ---- game info and the player's record

LocalGameService::Outcome LocalGameService::loadGameInfo(Call& call) {
    JsonOut& r = call.result;
    // Both times derive from the one call.now, so the texts and the timestamps sent below describe
    // the same two resets.
    long long last = week_.last(call.now), next = week_.next(call.now);
    r.member("name", settings_.gameName);
    r.member("next_score_reset_time", WeeklyReset::text(next)).member("last_score_reset_time", WeeklyReset::text(last));
    std::string version = versionNumber();
    // The minimum and the current version are the same number, on both platforms.
    r.member("min_version_for_ios", version).member("min_version_for_android", version);
    r.member("current_version_for_ios", version).member("current_version_for_android", version);
    r.member("season_type", "weekly").member("notice", "");
    r.member("max_heart", settings_.maxHeart).member("rechargeable_heart", settings_.rechargeableHeart);
    r.member("score_reset_hour", settings_.scoreResetHour).member("score_reset_wday", settings_.scoreResetWday);
    r.member("message_expire_day", settings_.messageExpireDays).member("message_limit", settings_.messageLimit);
    r.member("game_message_interval", settings_.gameMessageInterval);
    r.member("heart_regen_interval", settings_.heartRegenInterval);
    r.member("invitation_interval", settings_.invitationInterval);
    r.member("last_score_reset_timestamp", last).member("next_score_reset_timestamp", next);
    r.beginArray("leaderboards").beginObject().member("key", kLeaderboardKey).endObject().endArray();
    return {};
}

// The player's hearts as of now. Only the last change is stored, so the hearts that came back
// since are worked out here on reading. Code that needs the heart count should come through this
// method: the raw column may be behind. A missing account gives a default stock.
HeartStock LocalGameService::heartsOf(long long userId, long long now) {
    std::vector<StoreRow> rows =
        store_->query("SELECT heart, heart_regen_starts_at FROM accounts WHERE user_id = ?", {userId});
    if (rows.empty()) return {};
    HeartStock stored{static_cast<int>(rows[0].integer(0)), rows[0].integer(1)};
    HeartStock stock = hearts_.regenerated(stored, now);
    // Kept at once when it changed (a heart came back, a countdown began), also when the request
    // is then refused; a read that finds nothing new changes nothing.
    if (stock.heart != stored.heart || stock.regenStartsAt != stored.regenStartsAt) storeHearts(userId, stock);
    // Asked of the stored values, since the regenerated stock no longer shows that its countdown
    // began in the future. It only decides on the warning; the stock returned is the same.
    if (!hearts_.startsInFuture(stored, now)) return stock;
    Log::warning("game service: account %lld's heart countdown began at %lld, after the service's now %lld"
                 " (a clock that ran ahead or was set back); counted from now",
                 userId, stored.regenStartsAt, now);
    return stock;
}

// Writes the count and the start of the countdown together, because one has no meaning without the
// other: hearts are computed from both.
void LocalGameService::storeHearts(long long userId, HeartStock stock) {
    store_->execute("UPDATE accounts SET heart = ?, heart_regen_starts_at = ? WHERE user_id = ?",
                    {static_cast<long long>(stock.heart), stock.regenStartsAt, userId});
}

void LocalGameService::writeHearts(JsonOut& out, HeartStock stock) {
    out.member("heart", stock.heart).member("heart_regen_starts_at", stock.regenStartsAt);
}

LocalGameService::Outcome LocalGameService::loadGameUserInfo(Call& call) {
    // Run before the rows are read, so that what the simulated players do for this player already
    // shows in this answer.
    simulated_.advance(call.user, call.now);
    std::vector<StoreRow> rows = store_->query(
        "SELECT nickname, picture, message_blocked, exp, private_data, public_data, best_score, season_score,"
        " last_season_score FROM accounts WHERE user_id = ?",
        {call.user});
    if (rows.empty()) return badRequest("no such account");
    const StoreRow& a = rows[0];
    // The hearts come from here and not from the row above, which does not select them because the
    // stored count may be out of date.
    HeartStock stock = heartsOf(call.user, call.now);
    JsonOut& r = call.result;
    r.member("user_id", call.user).member("nickname", a.text(0));
    r.member("profile_image_url", pictureUrl(call.from.baseUrl, a.text(1)));
    r.member("message_blocked", a.integer(2) != 0).member("exp", a.integer(3));
    writeHearts(r, stock);
    r.member("message_count", store_->queryInteger("SELECT COUNT(*) FROM messages WHERE receiver_id = ?", {call.user}));
    r.member("private_data", a.text(4)).member("public_data", a.text(5));
    // Friends are made by code on a public server only; elsewhere everyone is one already.
    r.member("friend_code", graph_.everyone() ? std::string() : graph_.codeOf(call.user));
    r.member("server_time", call.now);
    // A list with a single entry, since kLeaderboardKey is the one leaderboard there is.
    r.beginArray("scores").beginObject().member("leaderboard_key", kLeaderboardKey);
    r.member("best_score", a.integer(6)).member("season_score", a.integer(7)).member("last_season_score", a.integer(8));
    r.endObject().endArray();
    return {};
}

LocalGameService::Outcome LocalGameService::loadHeartInfo(Call& call) {
    HeartStock stock = heartsOf(call.user, call.now);
    writeHearts(call.result, stock);
    // Sent with the hearts so that the countdown can be measured on the service's clock, whatever
    // the device's own clock says.
    call.result.member("server_time", call.now);
    return {};
}

// Starts a game: takes the hearts, opens the game in the ledger and issues a ticket. recordScores
// later asks for both, the ticket through tickets_.post and the open game through grantResult, so
// neither call may be dropped here.
LocalGameService::Outcome LocalGameService::useHeart(Call& call) {
    int count = J::int32(call.request, "useHeart");
    // Also stops a negative count, which would add hearts instead of taking them.
    if (count < 1) return badRequest("useHeart must be 1 or more");
    HeartStock stock = heartsOf(call.user, call.now);
    // Compared after regeneration, so a heart that came back a moment ago can be spent.
    if (stock.heart < count) return Refusal{ServiceStatus::kNotEnoughHearts, "not enough hearts"};
    stock = hearts_.spent(stock, count, call.now);
    storeHearts(call.user, stock);
    // The cost is noted as a negative number: a game for one heart is recorded as -1.
    ledger_.record(call.user, "game start", {.hearts = -count}, call.now);
    ledger_.openGame(call.user, call.now);
    // The board's seed: the service can then play the game again from its replay.
    call.result.member("seed", static_cast<long long>(tickets_.issue(call.user, call.now)));
    writeHearts(call.result, stock);
    return {};
}

// The common body of the four update actions, whose flags say which parts of the request count.
// Parts that are not taken are not stored. The refusals come before the request's own changes, so
// a refused update leaves the profile texts as they were.
LocalGameService::Outcome LocalGameService::updateWithHearts(Call& call, bool takesHeart, bool takesPublic,
                                                             bool takesPrivate) {
    // Required even when the hearts are not to change: it shows whether the game and the service
    // still agree on them.
    if (!J::find(call.request, "currentHeart")) return badRequest("currentHeart is missing");
    // An additionalHeart sent with an action that does not take hearts counts as 0.
    int additional = takesHeart ? J::int32(call.request, "additionalHeart") : 0;
    std::string publicData = J::text(call.request, "public_data");
    std::string privateData = privateText(call.request);
    if (takesPublic && !J::find(call.request, "public_data")) return badRequest("public_data is missing");
    if (takesPrivate && privateData.empty()) return badRequest("private_data is not a JSON object");
    if (Outcome refused = profileRefusal(publicData, privateData)) return refused;

    HeartStock stock = heartsOf(call.user, call.now);
    // Compared with the regenerated count. If 3 hearts are stored and one has come back since, the
    // stock is 4 and a game that still says 3 is refused; it has to load its hearts first.
    if (J::int32(call.request, "currentHeart") != stock.heart)
        return Refusal{ServiceStatus::kHeartMismatch, "the heart count differs from the service's"};
    // In 64 bits: an additionalHeart near the int limits must not wrap.
    if (stock.heart + static_cast<long long>(additional) < 0)
        return Refusal{ServiceStatus::kNotEnoughHearts, "not enough hearts"};
    // Only added hearts need a cause, so a decrease is passed on as 0. With private data the whole
    // profile is judged together with the hearts; without it there are just the pending hearts to
    // go by.
    if (takesPrivate) {
        if (Outcome refused = checkUpload(call, privateData, std::max(0, additional))) return refused;
    } else if (Outcome refused = checkHearts(call, std::max(0, additional))) {
        return refused;
    }
    if (additional != 0) ledger_.record(call.user, "hearts", {.hearts = additional}, call.now);
    // The negation cannot overflow: the check above has made sure that additional is not below
    // -stock.heart.
    stock = additional >= 0 ? hearts_.added(stock, additional, call.now) : hearts_.spent(stock, -additional, call.now);
    storeHearts(call.user, stock);
    if (takesPublic) store_->execute("UPDATE accounts SET public_data = ? WHERE user_id = ?", {publicData, call.user});
    if (takesPrivate) store_->execute("UPDATE accounts SET private_data = ? WHERE user_id = ?", {privateData, call.user});
    writeHearts(call.result, stock);
    return {};
}

// The flags stand for hearts, public data and private data, in this order. A wrong one would make
// an action store a part it should leave alone.
LocalGameService::Outcome LocalGameService::updateUser(Call& call) { return updateWithHearts(call, true, true, true); }
LocalGameService::Outcome LocalGameService::updatePrivateData(Call& call) {
    return updateWithHearts(call, false, false, true);
}
LocalGameService::Outcome LocalGameService::updatePublicData(Call& call) {
    return updateWithHearts(call, false, true, false);
}
LocalGameService::Outcome LocalGameService::updateHeart(Call& call) { return updateWithHearts(call, true, false, false); }

// Books the result of one game. The order matters: the ticket is posted, then the game's rewards
// are granted, then the upload is checked against them, and only then is the account row changed.
LocalGameService::Outcome LocalGameService::recordScores(Call& call, long long score, long long exp) {
    std::string publicData = J::text(call.request, "public_data");
    std::string privateData = privateText(call.request);
    if (score < 0 || exp < 0) return badRequest("score and exp cannot be negative");
    // Each value is at most kMaxCounter, so the sums and differences of them below stay far inside
    // 64 bits.
    if (score > kMaxCounter || exp > kMaxCounter) return badRequest("score or exp is more than one game gives");
    if (privateData.empty()) return badRequest("private_data is not a JSON object");
    if (Outcome refused = profileRefusal(publicData, privateData)) return refused;
    // The experience before this game, posted with the score and the gain. It has to be read
    // before the update at the end.
    long long expBefore = store_->queryInteger("SELECT exp FROM accounts WHERE user_id = ?", {call.user});
    switch (tickets_.post(call.user, {score, exp, expBefore}, call.now)) {
    case GameTickets::Posting::NoTicket: return badRequest("a result without a started game");
    case GameTickets::Posting::Posted: break;
    }
    // Before checkUpload, because the uploaded profile already contains this game's honey and
    // rewards: checked first, they would look unearned.
    if (Outcome refused = grantResult(call, score, exp)) return refused;
    // No hearts are claimed with a result. The hearts of a level-up stay pending until an update
    // asks for them.
    if (Outcome refused = checkUpload(call, privateData, 0)) return refused;
    // The score counts once its replay has been played to it (GameTickets::settle); 0 leaves the
    // scores as they are.
    if (!settings_.scoresWithoutReplay) score = 0;
    // The scores become the larger of old and new: a best of 4000 and a score of 5000 give 5000,
    // and a score of 0 changes nothing. Experience is compared before adding: at 2147483600 with a
    // gain of 100 the limit is 2147483547, so it becomes 2147483647. The values must follow the
    // placeholders: the score four times, then the limit, the cap and the gain.
    store_->execute(
        "UPDATE accounts SET best_score = CASE WHEN best_score > ? THEN best_score ELSE ? END,"
        " season_score = CASE WHEN season_score > ? THEN season_score ELSE ? END,"
        " exp = CASE WHEN exp > ? THEN ? ELSE exp + ? END, public_data = ?, private_data = ? WHERE user_id = ?",
        {score, score, score, score, kMaxCounter - exp, kMaxCounter, exp, publicData, privateData, call.user});
    return {};
}

LocalGameService::Outcome LocalGameService::updateResult(Call& call) {
    // There is one leaderboard, so another key is an error of the request and is refused before
    // anything is booked.
    if (J::text(call.request, "leaderboardKey") != kLeaderboardKey) return badRequest("no such leaderboard");
    return recordScores(call, J::int64(call.request, "score"), J::int64(call.request, "exp"));
}

LocalGameService::Outcome LocalGameService::updateMultipleResults(Call& call) {
    const Value* boards = J::object(call.request, "multipleLeaderboards");
    if (!boards) return badRequest("multipleLeaderboards is not an object");
    // An empty object leaves the score at 0, and the experience and the profile are still taken.
    // Should the key appear twice, the last value counts.
    long long score = 0;
    for (const auto& board : boards->GetObject()) {
        if (std::string(board.name.GetString()) != kLeaderboardKey) return badRequest("no such leaderboard");
        score = JsonMembers::toInt64(board.value);
    }
    return recordScores(call, score, J::int64(call.request, "exp"));
}

LocalGameService::Outcome LocalGameService::loadLeaderboard(Call& call) {
    if (J::text(call.request, "leaderboardKey") != kLeaderboardKey) return badRequest("no such leaderboard");
    // The columns are read by position below, so this list and the loop must change together. The
    // rows arrive already ranked by season score.
    std::vector<StoreRow> rows = rankedCircle(call.user, "user_id, best_score, season_score, last_season_score", {});
    call.result.member("leaderboardKey", kLeaderboardKey);
    call.result.member("friends_count", static_cast<int>(rows.size()));
    call.result.beginArray("app_friends");
    for (const StoreRow& row : rows) {
        call.result.beginObject().member("user_id", row.integer(0)).member("best_score", row.integer(1));
        call.result.member("season_score", row.integer(2)).member("last_season_score", row.integer(3)).endObject();
    }
    call.result.endArray();
    return {};
}

// ---- friends, hearts and invitations

void LocalGameService::writeFriend(JsonOut& out, const StoreRow& row, const std::string& baseUrl) {
    // Reads rows that begin with kFriendColumns. Both lists of loadGameFriends use it and then add
    // their own members to the object still open.
    out.member("user_id", row.integer(0)).member("nickname", row.text(1)).member("friend_nickname", row.text(1));
    out.member("profile_image_url", pictureUrl(baseUrl, row.text(2)));
    out.member("message_blocked", row.integer(4) != 0);
}

// Reads the given columns for the player's circle, best season score first. Equal scores are
// ordered by id, so the ranking does not change between two reads.
std::vector<StoreRow> LocalGameService::rankedCircle(long long user, const std::string& columns,
                                                     std::vector<StoreValue> parameters) {
    FriendGraph::Circle circle = graph_.circleOf(user);
    // The caller's values stand first, because the placeholders in the columns come before those
    // of the circle in the SQL. loadGameFriends thus passes the player and the kind of send,
    // followed by the circle's values.
    parameters.insert(parameters.end(), circle.parameters.begin(), circle.parameters.end());
    return store_->query("SELECT " + columns + " FROM accounts WHERE user_id IN (" + circle.sql +
                             ") ORDER BY season_score DESC, user_id",
                         parameters);
}

LocalGameService::Outcome LocalGameService::loadGameFriends(Call& call) {
    simulated_.advance(call.user, call.now);
    JsonOut& r = call.result;
    std::vector<StoreRow> players = rankedCircle(
        call.user,
        std::string(kFriendColumns) +
            ", (SELECT sent_at FROM sends WHERE sender_id = ? AND receiver_id = user_id AND kind = ?)",
        {call.user, kHeartSend});
    r.beginArray("app_friends");
    // The position in the ranked list, from 1. Equal scores do not share a rank: 900, 900 and 500
    // get 1, 2 and 3.
    int rank = 0;
    for (const StoreRow& row : players) {
        r.beginObject();
        writeFriend(r, row, call.from.baseUrl);
        r.member("public_data", row.text(3)).member("rank", ++rank).member("exp", row.integer(5));
        // Column 10 is the subselect that follows the ten columns of kFriendColumns (0 to 9). A
        // column added there moves this index.
        r.member("last_message_sent_at", row.integer(10));
        r.member("best_score", row.integer(6)).member("season_score", row.integer(7));
        r.member("last_season_score", row.integer(8)).endObject();
    }
    r.endArray();
    r.beginArray("friends");
    // The messenger friends, with the time of the last invitation instead of the last heart. Here
    // the last send and the supported device are written as texts, unlike in the list above.
    for (const StoreRow& row : store_->query(
             std::string("SELECT ") + kFriendColumns +
                 ", (SELECT sent_at FROM sends WHERE sender_id = ? AND receiver_id = user_id AND kind = ?)"
                 " FROM accounts WHERE kind = ? ORDER BY user_id",
             {call.user, kInvitationSend, kTalkKind})) {
        r.beginObject();
        writeFriend(r, row, call.from.baseUrl);
        r.member("supported_device", row.integer(9) != 0 ? "true" : "false");
        r.member("last_message_sent_at", std::to_string(row.integer(10))).endObject();
    }
    r.endArray();
    return {};
}

// The last send to a receiver, which the friend lists show and the interval rules read.
LocalGameService::Outcome LocalGameService::recordSend(Call& call, long long receiver, long long kind) {
    // One row for each sender, receiver and kind: a further send overwrites the time. The conflict
    // clause needs a unique key over exactly these three columns.
    store_->execute("INSERT INTO sends (sender_id, receiver_id, kind, sent_at) VALUES (?, ?, ?, ?)"
                    " ON CONFLICT (sender_id, receiver_id, kind) DO UPDATE SET sent_at = excluded.sent_at",
                    {call.user, receiver, kind, call.now});
    call.result.member("receiver_id", receiver).member("message_sent_at", call.now);
    return {};
}

// Puts a message into a friend's inbox. The heart it carries is not taken from the sender's stock;
// the sender even earns gift points for it.
LocalGameService::Outcome LocalGameService::sendGameMessage(Call& call) {
    long long receiver = idMember(call.request, "receiver_id");
    // No row means an unknown id, the player's own or a messenger friend's. The circle is asked
    // afterwards, so one refusal covers each of these cases.
    std::vector<StoreRow> rows = store_->query(
        "SELECT message_blocked FROM accounts WHERE user_id = ? AND user_id <> ? AND kind <> ?",
        {receiver, call.user, kTalkKind});
    if (rows.empty() || !graph_.inCircle(call.user, receiver))
        return badRequest("the receiver is not a player among the friends");
    if (rows[0].integer(0) != 0) return Refusal{ServiceStatus::kReceiverBlocksMessages, "the friend refuses messages"};
    long long last = store_->queryInteger("SELECT sent_at FROM sends WHERE sender_id = ? AND receiver_id = ? AND kind = ?",
                                          {call.user, receiver, kHeartSend});
    // The interval must have fully passed: with 3600 seconds and a send at 1000, a request at 4600
    // is refused and one at 4601 goes through. A 0 means that nothing was sent yet.
    if (last != 0 && call.now - last <= settings_.gameMessageInterval)
        return Refusal{ServiceStatus::kTooEarly, "a heart was sent to this friend too recently"};
    std::string message = J::text(call.request, "gameMessage"), data = J::text(call.request, "data");
    if (message.size() > kMaxMessageBytes || data.size() > kMaxMessageBytes) return badRequest("the message is too long");
    if (!StoredText::valid(message) || !StoredText::valid(data)) return badRequest("the message is not UTF-8 text");
    // A message carries at most one heart, whatever the sender claims.
    long long heart = std::atoi(J::text(call.request, "heart").c_str()) > 0 ? 1 : 0;
    store_->execute("INSERT INTO messages (receiver_id, sender_id, heart, message, data, sent_at) VALUES (?, ?, ?, ?, ?, ?)",
                    {receiver, call.user, heart, message, data, call.now});
    // A message without a heart earns nothing, but recordSend still starts the interval for it.
    if (heart != 0) ledger_.grant(call.user, "heart sent", {.gift = kGiftPerHeartSent}, call.now);
    return recordSend(call, receiver, kHeartSend);
}

// Invites a messenger friend. The device, the friend's wish, the interval and the monthly limit
// are checked in this order, and the first that fails decides the status the game sees.
LocalGameService::Outcome LocalGameService::sendInviteGameMessage(Call& call) {
    long long receiver = idMember(call.request, "receiver_id");
    std::vector<StoreRow> rows = store_->query(
        "SELECT supported_device, message_blocked FROM accounts WHERE user_id = ? AND kind = ?", {receiver, kTalkKind});
    if (rows.empty()) return badRequest("the receiver is not a messenger friend to invite");
    if (rows[0].integer(0) == 0) return Refusal{ServiceStatus::kUnsupportedDevice, "the friend's device cannot run the game"};
    if (rows[0].integer(1) != 0) return Refusal{ServiceStatus::kReceiverBlocksInvitations, "the friend refuses invitations"};
    long long last = store_->queryInteger("SELECT sent_at FROM sends WHERE sender_id = ? AND receiver_id = ? AND kind = ?",
                                          {call.user, receiver, kInvitationSend});
    if (last != 0 && call.now - last <= settings_.invitationInterval)
        return Refusal{ServiceStatus::kTooEarly, "this friend was invited too recently"};
    // Counted from invitations, which gets a row for each one sent; sends holds only the latest
    // per friend and could not give a count.
    long long thisMonth = store_->queryInteger("SELECT COUNT(*) FROM invitations WHERE sender_id = ? AND sent_at >= ?",
                                               {call.user, monthStart(call.now)});
    // With a limit of 30, the thirtieth invitation finds 29 and passes, and the next one finds 30
    // and is refused.
    if (thisMonth >= settings_.invitationsPerMonth)
        return Refusal{ServiceStatus::kMonthlyLimit, "no more invitations this month"};
    store_->execute("INSERT INTO invitations (sender_id, receiver_id, sent_at) VALUES (?, ?, ?)",
                    {call.user, receiver, call.now});
    ledger_.grant(call.user, "invitation", kInvitationReward, call.now);
    return recordSend(call, receiver, kInvitationSend);
}

LocalGameService::Outcome LocalGameService::loadGameMessages(Call& call) {
    simulated_.advance(call.user, call.now);
    // Expired messages and those beyond the limit go; asked first, so that a list with none of
    // them is read without changing anything.
    long long expiry = call.now - settings_.messageExpireDays * kDay;
    // SUM over no rows is NULL, which COALESCE turns into 0 for an empty inbox.
    std::vector<StoreRow> counts = store_->query(
        "SELECT COUNT(*), COALESCE(SUM(CASE WHEN sent_at < ? THEN 1 ELSE 0 END), 0) FROM messages WHERE receiver_id = ?",
        {expiry, call.user});
    long long expired = counts.empty() ? 0 : counts[0].integer(1);
    if (expired > 0) store_->execute("DELETE FROM messages WHERE receiver_id = ? AND sent_at < ?", {call.user, expiry});
    // Expired messages are already gone, so they are taken off the count first. Of 120 messages
    // with 15 expired and a limit of 100, 105 remain, and the oldest 5 are deleted.
    if (!counts.empty() && counts[0].integer(0) - expired > settings_.messageLimit)
        store_->execute(
            "DELETE FROM messages WHERE receiver_id = ? AND message_id NOT IN"
            " (SELECT message_id FROM messages WHERE receiver_id = ? ORDER BY sent_at DESC, message_id DESC LIMIT ?)",
            {call.user, call.user, static_cast<long long>(settings_.messageLimit)});
    call.result.beginArray("messages");
    // A LEFT JOIN, so that a message whose sender has no account row is still listed. The order is
    // the one used for trimming: newest first, then by id.
    for (const StoreRow& row : store_->query(
             "SELECT m.message_id, m.sender_id, a.nickname, a.picture, m.data, m.message, m.sent_at FROM messages m"
             " LEFT JOIN accounts a ON a.user_id = m.sender_id WHERE m.receiver_id = ?"
             " ORDER BY m.sent_at DESC, m.message_id DESC",
             {call.user})) {
        call.result.beginObject().member("message_id", row.text(0)).member("sender_id", row.integer(1));
        call.result.member("sender_nickname", row.text(2));
        call.result.member("sender_profile_image_url", pictureUrl(call.from.baseUrl, row.text(3)));
        call.result.member("data", row.text(4)).member("message", row.text(5)).member("sent_at", row.integer(6));
        call.result.endObject();
    }
    call.result.endArray();
    // Friend requests exist only where friends are made by code. There the waiting ones are
    // delivered along with the messages.
    if (!graph_.everyone()) graph_.writeWaiting(call.result, call.user);
    return {};
}

// Takes one message out of the player's inbox and adds its heart. The receiver is part of the
// condition, so the id of another player's message finds nothing.
LocalGameService::Outcome LocalGameService::acceptGameMessage(Call& call) {
    long long id = idMember(call.request, "message_id");
    // Taken and deleted in one statement: of two acceptances only one finds the message.
    std::vector<StoreRow> rows = store_->query(
        "DELETE FROM messages WHERE message_id = ? AND receiver_id = ? RETURNING heart, sent_at", {id, call.user});
    if (rows.empty()) return badRequest("no such message");
    // The game adds gift points for a heart taken within the hour it was sent.
    if (call.now - rows[0].integer(1) <= kEarlyAcceptSeconds)
        ledger_.grant(call.user, "early acceptance", {.gift = kEarlyAcceptGift}, call.now);
    // Added to the regenerated stock, so hearts that came back since the last change are not
    // overwritten.
    HeartStock stock = hearts_.added(heartsOf(call.user, call.now), static_cast<int>(rows[0].integer(0)), call.now);
    storeHearts(call.user, stock);
    ledger_.record(call.user, "message accepted", {.hearts = rows[0].integer(0)}, call.now);
    call.result.member("message_id", std::to_string(id));
    writeHearts(call.result, stock);
    return {};
}

LocalGameService::Outcome LocalGameService::acceptAllGameMessages(Call& call) {
    // The hearts of exactly the messages deleted, so none arriving meanwhile is lost.
    long long hearts = 0;
    for (const StoreRow& row : store_->query("DELETE FROM messages WHERE receiver_id = ? RETURNING heart", {call.user}))
        hearts += row.integer(0);
    // The sum is cut to maxHeart while still in 64 bits, so the cast to int cannot wrap however
    // many messages there were. An empty inbox adds 0 and simply answers with the current hearts.
    HeartStock stock = hearts_.added(heartsOf(call.user, call.now),
                                     static_cast<int>(std::min<long long>(hearts, settings_.maxHeart)), call.now);
    storeHearts(call.user, stock);
    if (hearts != 0) ledger_.record(call.user, "messages accepted", {.hearts = hearts}, call.now);
    writeHearts(call.result, stock);
    return {};
}

LocalGameService::Outcome LocalGameService::blockMessage(Call& call) {
    std::string block = J::text(call.request, "block");
    // Only the two exact texts are taken, so a missing or misspelt value does not quietly switch
    // messages on. The request carries a text, the answer a real boolean.
    if (block != "true" && block != "false") return badRequest("block must be \"true\" or \"false\"");
    store_->execute("UPDATE accounts SET message_blocked = ? WHERE user_id = ?", {block == "true" ? 1LL : 0LL, call.user});
    call.result.member("message_blocked", block == "true");
    return {};
}

// ---- friends by code (a public server)

namespace {

// Carries a refusal of the friend graph over into the service's own type; empty stays empty, which
// is success.
LocalGameService::Outcome fromGraph(const FriendGraph::Outcome& outcome) {
    if (!outcome) return {};
    return LocalGameService::Refusal{outcome->status, outcome->message};
}

} // namespace

LocalGameService::Outcome LocalGameService::requestFriend(Call& call) {
    if (graph_.everyone()) return badRequest("every player is a friend already");
    // Filled in by graph_.request and sent as "friends" when the request is not refused.
    bool made = false;
    if (Outcome refused = fromGraph(graph_.request(call.user, J::text(call.request, "friend_code"), call.now, made)))
        return refused;
    call.result.member("friends", made);
    return {};
}

LocalGameService::Outcome LocalGameService::answerFriendRequest(Call& call) {
    if (graph_.everyone()) return badRequest("every player is a friend already");
    long long sender = idMember(call.request, "sender_id");
    std::string accept = J::text(call.request, "accept");
    // Anything but the two texts is refused, so a damaged request is not taken as turning the
    // friend down.
    if (accept != "true" && accept != "false") return badRequest("accept must be \"true\" or \"false\"");
    if (Outcome refused = fromGraph(graph_.answer(call.user, sender, accept == "true", call.now))) return refused;
    call.result.member("sender_id", sender).member("friends", accept == "true");
    return {};
}

// Answers with success whatever the graph finds. An id that cannot be read goes on as 0.
LocalGameService::Outcome LocalGameService::removeFriend(Call& call) {
    if (graph_.everyone()) return badRequest("every player is a friend already");
    long long other = idMember(call.request, "friend_id");
    graph_.remove(call.user, other);
    call.result.member("friend_id", other);
    return {};
}

// ---- the sandbox store

namespace {

// Carries a store answer over into an Outcome, where status 0 is success. The tag is set before
// the status is looked at, so a failed purchase also answers under the store's tag; callers pass
// call.tag, which ownAnswer prefers to the request's.
LocalGameService::Outcome fromStore(const SandboxStore::Answer& answer, std::optional<int>& tag) {
    if (answer.tag) tag = answer.tag;
    if (answer.status == 0) return {};
    return LocalGameService::Refusal{answer.status, answer.message};
}

} // namespace

LocalGameService::Outcome LocalGameService::checkInventory(Call& call) {
    return fromStore(sandbox_.checkInventory(call.user), call.tag);
}

LocalGameService::Outcome LocalGameService::getInventory(Call& call) {
    // Writes straight into the open result and cannot refuse.
    sandbox_.writeInventory(call.user, call.result);
    return {};
}

LocalGameService::Outcome LocalGameService::purchaseRequest(Call& call) {
    int pack = J::int32(call.request, "index");
    SandboxStore::Answer answer = sandbox_.request(call.user, pack, call.now);
    // The game adds the pack's diamonds when the store's answer (or a later inventory check) tells
    // it the order was paid, before the finish.
    if (answer.paid)
        ledger_.grant(call.user, "store purchase", {.dia = ProfileTransition::diamondsOfPack(content(), pack)}, call.now);
    return fromStore(answer, call.tag);
}

// Grants nothing: the diamonds were booked by purchaseRequest when the order was paid, and a
// second grant here would count them twice.
LocalGameService::Outcome LocalGameService::purchaseFinish(Call& call) {
    return fromStore(sandbox_.finish(call.user, J::int32(call.request, "index"), call.now), call.tag);
}

// ---- the economy

const Dictionary& LocalGameService::content() const { return content_ ? *content_ : *ContentTables::config(); }

// Decides whether an uploaded profile can have come from the stored one. ProfileTransition::check
// compares the two, given the content tables, the grants still pending and the hearts asked for.
// When it accepts, the grants are settled; the caller then stores the text, in the same
// transaction.
LocalGameService::Outcome LocalGameService::checkUpload(Call& call, const std::string& privateData, long long heartsAdded) {
    if (settings_.trustClients) {
        // Taken as they are, so that grants do not pile up for a later check.
        ledger_.settleAll(call.user);
        return {};
    }
    RefPtr<Dictionary> next = JsonDictionaryConverter::dictionaryFromJson(privateData);
    if (!next) return badRequest("private_data is not a JSON object");
    // at(0) throws if the account row is gone, which handle() answers as a store failure.
    std::string storedText =
        store_->query("SELECT private_data FROM accounts WHERE user_id = ?", {call.user}).at(0).text(0);
    // A player who has not uploaded yet has no stored profile, and check is given a null pointer
    // for it.
    RefPtr<Dictionary> stored = storedText.empty() ? nullptr : JsonDictionaryConverter::dictionaryFromJson(storedText);
    EconomyGrants pending = ledger_.pending(call.user);
    ProfileTransition::Verdict verdict = ProfileTransition::check(stored.get(), *next, content(), pending, heartsAdded);
    if (!verdict.accepted) {
        // The log names the field and the reason. The game is told the field and gets the stored
        // text, so that it can return to the profile the service holds.
        Log::warning("game service: account %lld's upload refused at \"%s\": %s", call.user, verdict.field.c_str(),
                     verdict.reason.c_str());
        return Refusal{ServiceStatus::kProfileRefused, "the upload holds " + verdict.field + " nobody paid for", storedText};
    }
    // One accepted upload settles the pending money, so the same grant cannot explain a second
    // increase later.
    if (pending != EconomyGrants{}) ledger_.settleMoney(call.user);
    // No more is settled than is pending: with 5 hearts added and 3 pending, 3 are settled.
    if (heartsAdded > 0 && pending.hearts > 0) ledger_.settleHearts(call.user, std::min(heartsAdded, pending.hearts));
    return {};
}

// The heart check for updates without private data. There is no profile to compare, so the pending
// hearts are the only accepted cause.
LocalGameService::Outcome LocalGameService::checkHearts(Call& call, long long heartsAdded) {
    if (settings_.trustClients) {
        ledger_.settleAll(call.user);
        return {};
    }
    if (heartsAdded <= 0) return {};
    // After a level-up 5 hearts are pending: asking for 5 passes and settles them, and asking
    // again finds none and is refused.
    if (heartsAdded > ledger_.pending(call.user).hearts) {
        Log::warning("game service: account %lld asked for %lld hearts no known cause gives", call.user, heartsAdded);
        return Refusal{ServiceStatus::kHeartMismatch, "hearts no known cause gives"};
    }
    ledger_.settleHearts(call.user, heartsAdded);
    return {};
}

// Closes the game that useHeart opened and grants what its result earns: honey, and the rewards
// for new levels. It reads the stored experience itself, so it has to run before recordScores adds
// the gain.
LocalGameService::Outcome LocalGameService::grantResult(Call& call, long long score, long long exp) {
    // One game, one result: honey only for a game the service started.
    if (!ledger_.closeGame(call.user)) {
        // A trusted client may post a result without an open game; it is taken, but no reward is
        // granted for it.
        if (settings_.trustClients) return {};
        return badRequest("a result without a started game");
    }
    long long before = store_->queryInteger("SELECT exp FROM accounts WHERE user_id = ?", {call.user});
    // The sum is capped as the later update caps it, so the level used here belongs to the
    // experience that will be stored.
    int from = GameUserInfo::levelOfExp(before).level, to = GameUserInfo::levelOfExp(std::min(kMaxCounter, before + exp)).level;
    // The most honey the score can give, not what the player collected. The upload may therefore
    // show any gain up to this amount.
    ledger_.grant(call.user, "game honey", {.gold = ProfileTransition::maxGameHoney(score, settings_.maxHoneyMultiple)},
                  call.now);
    // Granted once per result, however many levels were gained. The diamonds below are given only
    // on crossing level 5: going from 3 to 6 gives 5 hearts and 10 diamonds, going from 5 to 6
    // just the hearts.
    if (to > from) ledger_.grant(call.user, "level up", {.hearts = kLevelUpHearts}, call.now);
    if (from < 5 && to >= 5) ledger_.grant(call.user, "level 5", {.dia = kLevelFiveDiamonds}, call.now);
    return {};
}
