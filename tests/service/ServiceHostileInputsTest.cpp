/*
 * Sends requests to the game service in process, over HTTP and through the desktop client's
 * transport, then checks the answers and the stored state they leave. Tests with a store parameter
 * run the same expectations once per store kind. Requests are JSON texts, and a Player carries its
 * tokens from one request to the next, so copying a Player keeps an older session at hand. Time
 * moves through advance() instead of waiting, and some tests edit the database directly to build a
 * state they need. The last tests cover the client side: how request keys are reused and where the
 * device id is sent.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/Log.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "host/desktop/HttpServiceClient.h"
#include "server/ServiceHttpServer.h"
#include "service/ServiceSchema.h"
#include "service/ServiceStatus.h"
#include "service/ServiceWire.h"
#include "service/WeeklyReset.h"
#include "service/SimulatedFriends.h"
#include "service/StoredText.h"
#include "service/ServiceFixture.h"
#include "support/CommitBreakingProxy.h"
#include "support/HostileFile.h"

// What a client or a player may send that the stores once took differently, or that overflowed,
// doubled or lost something: each is answered, the same on both stores, and nothing is lost.
namespace {

using S = ServiceStatus;

// Reads an account back after other requests; its answer is checked for public_data, exp, heart
// and scores. After the access token has expired, the same request also brings a new token pair.
const char* kLoadUser = "{\"action\": \"LoadGameUserInfo\", \"tag\":-1}";

// A JSON string literal holding the bytes as they are (escaping only what JSON must).
std::string quoted(const std::string& bytes) {
    // Bytes that are not UTF-8 pass through unchanged, so a test can put them into a request body.
    // For example, a"b becomes "a\"b" with its outer quotes, while \xff stays the single byte
    // \xff.
    std::string out = "\"";
    for (char c : bytes) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// ServiceBrokenCommitTest derives from this class to use the same helpers, so a change to them
// reaches that suite as well.
class ServiceHostileInputsTest : public StoreParameterisedServiceFixture {
protected:
    // Sends a request with a request key as its last field, which is what lets the service
    // recognise a retry. A token pair in the answer replaces the player's old one, because the
    // next request has to present the new pair.
    Answer keyed(Player& player, const std::string& text, const std::string& key) {
        Answer answer = parse(service_->handle({text, player.tokens, {}, "tester", "http://test/", key}));
        if (answer.token) player.tokens = *answer.token;
        return answer;
    }
    std::string publicData(Player& player) { return call(player, kLoadUser).textOf("public_data"); }
    // The literal must already be quoted JSON. The heart count is read when the text is built, not
    // when it is sent, so a prepared request fits only while the player's hearts stay the same.
    std::string updatePublic(Player& player, const std::string& literal) {
        return "{\"action\":\"UpdatePublicData\", \"currentHeart\":" + std::to_string(hearts(player)) +
               ", \"public_data\":" + literal + ", \"tag\":1}";
    }
    // The parameters are wider than the int range so that a test can write numbers into the JSON
    // that the service has to refuse.
    std::string result(long long score, long long exp) {
        return "{\"action\":\"UpdateResult\", \"leaderboardKey\":\"DEFAULT\", \"score\":" + std::to_string(score) +
               ", \"exp\":" + std::to_string(exp) + ", \"public_data\":\"AD|1|0|0|0|0|0|1|1||\", \"private_data\":{}}";
    }
};

INSTANTIATE_TEST_SUITE_P(Stores, ServiceHostileInputsTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         storeName);

// Validity concerns the content and not the length: the nine bytes of three syllables are valid,
// yet repairing them to six bytes keeps two whole syllables. A NUL makes a text invalid although
// UTF-8 can encode it, and repair drops it along with malformed bytes.
TEST(StoredTextTest, ValidAndRepaired) {
    struct Case {
        std::string text;
        bool valid;
        std::string repaired;  // within 6 bytes
    } cases[] = {
        {"abc", true, "abc"},
        {"가나", true, "가나"},
        {"가나다", true, "가나"},  // 9 bytes: the third syllable does not fit whole
        {std::string("a\0b", 3), false, "ab"},
        {"a\xff" "b", false, "ab"},
        {"\xea\xb0", false, ""},          // a syllable cut short
        {"\xc0\xaf", false, ""},          // an overlong '/'
        {"\xed\xa0\x80", false, ""},      // a surrogate
        {"\xf4\x90\x80\x80", false, ""},  // past U+10FFFF
        {"\xf0\x9f\x8d\x93", true, "\xf0\x9f\x8d\x93"},
    };
    // Both functions get the same text, so a row that expects true may still expect a shorter
    // repaired text.
    for (const Case& c : cases) {
        EXPECT_EQ(StoredText::valid(c.text), c.valid) << c.text;
        EXPECT_EQ(StoredText::repaired(c.text, 6), c.repaired) << c.text;
    }
}

TEST_P(ServiceHostileInputsTest, ANicknameIsKeptAsWholeCharactersThatEveryListCanServe) {
    std::string file = hostileFile("service-nickname-61-bytes.txt");
    // The first byte of the line is a prefix and is skipped. With the newline at index 62, the
    // count is 62 - 1 = 61 bytes, which leaves out both the prefix and the newline.
    std::string nickname = file.substr(1, file.find('\n') - 1);
    // The expected 58 bytes below hold only for this length: one byte for "a" and 20 syllables of
    // three bytes make 61, and 19 syllables make 1 + 57 = 58.
    ASSERT_EQ(nickname.size(), 61u);
    struct Case {
        std::string given;
        std::string kept;
    } cases[] = {
        {nickname, nickname.substr(0, 58)},  // "a" and 19 syllables: the 20th would end past byte 60
        {std::string("민\0지", 7), "민지"},
        {"\xff\xfe", "플레이어"},
        {"jiwoo", "jiwoo"},
    };
    int device = 0;
    for (const Case& c : cases) {
        // A new device per case gives each nickname an account of its own, so no case sees a name
        // kept by an earlier one.
        Player player;
        player.device = "nick-" + std::to_string(++device);
        // The request is built by hand because the nickname travels in the envelope beside the
        // JSON text. The third case has no usable byte left after repair, so it expects the
        // default name.
        Answer login = parse(service_->handle({"{\"action\": \"Login\"}", {}, player.device, c.given, "http://test/"}));
        ASSERT_TRUE(login.success) << login.text;
        player.tokens = *login.token;
        EXPECT_EQ(call(player, "{\"action\":\"LocalUser\"}").textOf("nickname"), c.kept);
        Answer friends = call(player, "{\"action\": \"LoadGameFriends\"}");
        ASSERT_TRUE(friends.success);
        for (const auto& f : JsonMembers::array(friends.result(), "app_friends")->GetArray())
            EXPECT_TRUE(StoredText::valid(JsonMembers::text(f, "nickname"))) << "every friend list stays UTF-8";
    }
}

TEST_P(ServiceHostileInputsTest, TextsNoStoreCanKeepAreRefusedAndWhatWasKeptStays) {
    Player me = login();
    const std::string kept = "AD|1|0|0|0|0|0|1|1|안녕|";
    ASSERT_TRUE(call(me, updatePublic(me, quoted(kept))).success);
    Player other = login("device-2");
    long long receiver = SimulatedFriends::kFirstPlayerId;
    auto message = [&](const std::string& text, const std::string& data) {
        return "{\"action\":\"SendGameMessage\", \"receiver_id\":\"" + std::to_string(receiver) +
               "\", \"talkMessage\":\"t\", \"gameMessage\":" + text + ", \"heart\":\"1\", \"executeUrl\":\"\", \"data\":" +
               data + ",\"tag\":3}";
    };
    struct Case {
        const char* what;
        std::string request;
    } cases[] = {
        {"public data with a NUL", updatePublic(me, "\"AD|1|0|0|0|0|0|1|1|a\\u0000b|\"")},
        {"public data that is not UTF-8", updatePublic(me, quoted("AD|1|0|0|0|0|0|1|1|\xff\xfe|"))},
        {"public data longer than the game writes",
         updatePublic(me, quoted("AD|1|0|0|0|0|0|1|1|" + std::string(LocalGameService::kMaxPublicDataBytes, 'x') + "|"))},
        {"private data that is not UTF-8",
         "{\"action\":\"UpdatePrivateData\", \"currentHeart\":5, \"private_data\":{\"m\":" + quoted("\xc0\xaf") +
             "}, \"tag\":2}"},
        {"a result whose public data holds a NUL",
         "{\"action\":\"UpdateResult\", \"leaderboardKey\":\"DEFAULT\", \"score\":1, \"exp\":1,"
         " \"public_data\":\"AD|1|0|0|0|0|0|1|1|\\u0000|\", \"private_data\":{}}"},
        {"a message with a NUL", message("\"a\\u0000b\"", "\"d\"")},
        {"message data that is not UTF-8", message("\"m\"", quoted("\xed\xa0\x80"))},
        {"a 900 kB message", message(quoted(std::string(900 * 1024, 'm')), "\"d\"")},
    };
    for (const Case& c : cases) {
        Answer answer = call(me, c.request);
        // Only the first 200 characters are printed, which keeps a failure readable if the answer
        // repeats a very long request.
        EXPECT_FALSE(answer.success) << c.what << ": " << answer.text.substr(0, 200);
        EXPECT_EQ(answer.status, S::kBadRequest) << c.what;
        // Reading the kept text after each refusal, rather than once at the end, shows which
        // request changed it.
        EXPECT_EQ(publicData(me), kept) << c.what;
    }
    Answer messages = call(other, "{\"action\": \"LoadGameMessages\"}");
    for (const auto& m : JsonMembers::array(messages.result(), "messages")->GetArray())
        EXPECT_EQ(JsonMembers::idText(m, "sender_id"), std::to_string(SimulatedFriends::kFirstPlayerId))
            << "no refused message was delivered";
    // A well-formed message with Korean text goes to the same receiver as the refused ones, which
    // shows that it was their content that was refused.
    EXPECT_TRUE(call(me, message("\"Zumblo 딸기 받아라\"", "\"data_test\"")).success) << "the game's own message";
    EXPECT_TRUE(call(me, kLoadUser).success) << "the account still answers";
}

TEST_P(ServiceHostileInputsTest, CountersStayWithinWhatAGameCountsAndLaterResultsStillWork) {
    Player me = login();
    // Each accepted result closes a game its start opened (three of the five hearts); the hearts
    // asked for far above the ceiling were handed out as a gift.
    struct Case {
        const char* what;
        std::string request;
        int status;
        // When set, the loop spends a heart and lets the game's time pass before it sends the
        // request, because an accepted result needs a started game to close.
        bool started = false;
        long long giftedHearts = 0;
    } cases[] = {
        {"exp past 2^62", result(100, 1LL << 62), S::kBadRequest},
        {"a score past int", result(1LL << 40, 1), S::kBadRequest},
        {"the most exp a game can give", result(100, INT32_MAX), 0, true},
        {"as much again", result(100, INT32_MAX), 0, true},
        {"a plain result after them", result(200, 10), 0, true},
        {"hearts far below nothing",
         "{\"action\":\"UpdateHeart\", \"currentHeart\":2, \"additionalHeart\":-2147483648, \"tag\":1}",
         S::kNotEnoughHearts},
        {"hearts far above the ceiling",
         "{\"action\":\"UpdateHeart\", \"currentHeart\":2, \"additionalHeart\":2147483647, \"tag\":1}", 0, false,
         INT32_MAX},
    };
    for (const Case& c : cases) {
        // Starting a game inside the loop keeps each result paired with its own start. Three such
        // starts take five hearts down to two, the currentHeart that the two heart requests name.
        if (c.started) {
            ASSERT_TRUE(call(me, "{\"action\":\"UseHeart\", \"useHeart\":1}").success) << c.what;
            advance(kGameSeconds);
        }
        // The gift has to come before the request that claims it. Adding 2 and 2147483647 gives
        // 2147483649, more than a 32-bit int holds, so the sum has to be limited without
        // overflowing.
        if (c.giftedHearts > 0) giftHearts(me, c.giftedHearts);
        Answer answer = call(me, c.request);
        EXPECT_EQ(answer.success, c.status == 0) << c.what << ": " << answer.text;
        EXPECT_EQ(answer.status, c.status) << c.what;
    }
    replayResults();
    // The accepted exp adds up to 2147483647 + 2147483647 + 10 = 4294967304, but the total stays
    // at 2147483647. The best score is 200, the highest of the accepted 100, 100 and 200; the
    // refused score of 2^40 left no trace.
    Answer user = call(me, kLoadUser);
    EXPECT_EQ(user.number("exp"), INT32_MAX) << "the total stops at the most an int holds";
    EXPECT_EQ(user.number("heart"), ServiceSettings{}.maxHeart);
    const rapidjson::Value* scores = JsonMembers::array(user.result(), "scores");
    ASSERT_TRUE(scores && scores->Size() == 1);
    EXPECT_EQ(JsonMembers::int64((*scores)[0], "best_score"), 200);
}

TEST_P(ServiceHostileInputsTest, AKeySentAgainWithAnotherRequestIsRefusedNotAnsweredForTheFirst) {
    Player me = login();
    const std::string useHeart = "{\"action\":\"UseHeart\", \"useHeart\":1}";
    // The first use ties the key to this request and its answer. The different request under the
    // same key is then refused, and the identical one gets the stored answer back without spending
    // again, so five hearts become four.
    Answer first = keyed(me, useHeart, "key-1");
    ASSERT_TRUE(first.success) << first.text;
    Answer other = keyed(me, "{\"action\":\"UpdateHeart\", \"currentHeart\":4, \"additionalHeart\":3, \"tag\":1}", "key-1");
    EXPECT_EQ(other.status, S::kBadRequest) << other.text;
    Answer again = keyed(me, useHeart, "key-1");
    EXPECT_EQ(again.text, first.text) << "the retry itself still gets its first answer";
    EXPECT_EQ(hearts(me), 4) << "one heart spent, none added";
}

TEST_P(ServiceHostileInputsTest, LoginsKeepABoundedNumberOfTokensPerAccount) {
    Player me = login();
    // The logins come from one device and reach one account, one second apart. With the login
    // above they make 61 pairs, or 122 rows if none were removed.
    for (int i = 0; i < 60; ++i) {
        advance(1);
        login();
    }
    // A pair takes two rows, one per token, hence the factor of two in the limit.
    long long rows = service_->store().queryInteger("SELECT COUNT(*) FROM tokens WHERE user_id = ?", {me.id});
    EXPECT_LE(rows, 2 * AccountTokens::kPairsPerAccount);
    // The argument logs in once more and assigns that session to me, so the request runs with the
    // newest pair and not the one from the start of the test.
    EXPECT_TRUE(call(me = login(), kLoadUser).success) << "the newest session works";
    // Each database lists its indexes in a catalogue of its own, so the query depends on the store
    // although the expected count is the same.
    std::string indexQuery = storeKind() == StoreKind::Sqlite
                                 ? "SELECT COUNT(*) FROM sqlite_master WHERE name = 'tokens_by_expiry'"
                                 : "SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'tokens_by_expiry'";
    EXPECT_EQ(service_->store().queryInteger(indexQuery, {}), 1) << "expired tokens are found without a scan";
}

TEST_P(ServiceHostileInputsTest, ALostTokenAnswerLeavesTheOldRefreshTokenUsableForAShortWhile) {
    Player me = login();
    // One second past the lifetime makes the access token expired, so the next request has to
    // renew the pair with the refresh token.
    advance(ServiceSettings{}.accessTokenLifetime + 1);
    Player lost = me;  // the renewal's Token answer never reaches the player
    ASSERT_TRUE(call(lost, kLoadUser).token);
    // The copy still holds the old pair, because the renewal above changed only lost. Its request
    // therefore repeats the renewal with a refresh token that has already been used once.
    Player kept = me;
    Answer again = call(kept, kLoadUser);
    EXPECT_TRUE(again.success) << "the old refresh token still opens the account: " << again.text;
    ASSERT_TRUE(again.token);
    // Using the new access token proves that the player received it, and this ends the old pair.
    // The order matters: the check on me below would still find a usable refresh token without
    // this request.
    EXPECT_TRUE(call(kept, kLoadUser).success) << "with the pair it received";
    EXPECT_EQ(call(me, kLoadUser).status, S::kNotAuthorized) << "once the new pair is used, the old one is gone";

    advance(ServiceSettings{}.accessTokenLifetime + 1);
    // The second half leaves the new pair unused, so only the passing of the grace time can end
    // the old one. After that kept is refused, while late, which holds the new pair, still works.
    Player late = kept;
    ASSERT_TRUE(call(late, kLoadUser).token);  // lost again
    advance(AccountTokens::kRenewalGraceSeconds + 1);
    EXPECT_EQ(call(kept, kLoadUser).status, S::kNotAuthorized) << "only for the grace time";
    EXPECT_TRUE(call(late, kLoadUser).success);
}

TEST_P(ServiceHostileInputsTest, AWeekWithoutTrafficCostsTheFirstRequestOnlyItsOwnPlayersWork) {
    Player me = login();
    constexpr int kOthers = 300;
    // These accounts are written straight to the store in one transaction, without logins that
    // would do work for them. Kind 0 keeps them out of the later queries, which select simulated
    // players by kind 1.
    service_->runInTransaction([&](ServiceStore& store, long long now) {
        for (long long id = 89000000; id < 89000000 + kOthers; ++id)
            store.execute("INSERT INTO accounts (user_id, kind, nickname, heart, created_at) VALUES (?, 0, 'p', 5, ?)",
                          {id, now});
    });
    // The condition must hold exactly one placeholder, because the player's id is the only value
    // bound to it.
    auto messages = [&](const std::string& where) {
        return service_->store().queryInteger("SELECT COUNT(*) FROM messages WHERE " + where, {me.id});
    };
    long long mineBefore = messages("receiver_id = ?");
    for (int week = 0; week < 8; ++week) {
        // Each round skips a whole week and then sends a single request, so whatever fell due in
        // between is caught up by that request. Eight rounds allow at most eight hearts from each
        // friend.
        advance(WeeklyReset::kWeek);
        ASSERT_TRUE(call(me, "{\"action\": \"LoadGameMessages\"}").success);
    }
    EXPECT_EQ(messages("receiver_id <> ?"), 0) << "no other player's hearts were made in my request";
    long long friends = service_->store().queryInteger("SELECT COUNT(*) FROM accounts WHERE kind = 1", {});
    EXPECT_LE(messages("receiver_id = ?") - mineBefore, 8 * friends) << "at most one heart per friend and catch-up";
    EXPECT_GT(messages("receiver_id = ?"), mineBefore) << "friends still send hearts";
    long long highest = service_->store().queryInteger("SELECT MAX(best_score) FROM accounts WHERE kind = 1", {});
    EXPECT_LT(highest, 1000000) << "simulated players score about their own level, not ever more";
}

TEST_P(ServiceHostileInputsTest, AVersion3DatabaseMovesToVersion4WithItsData) {
    Player me = login();
    ASSERT_TRUE(playGame(me, 500, 7).success);
    // Takes the database back to version 3 by removing the later version rows together with
    // tables, an index and columns that came with them. If the rows stayed, the schema would look
    // current and nothing would be added again.
    service_->runInTransaction([&](ServiceStore& store, long long) {
        store.execute("DELETE FROM schema_version WHERE version >= 4");
        store.execute("DROP TABLE economy_ledger");
        store.execute("DROP INDEX tokens_by_expiry");
        store.execute("ALTER TABLE tokens DROP COLUMN predecessor");
        store.execute("ALTER TABLE answered_requests DROP COLUMN request_digest");
    });
    // Opening the service on the same database applies the lacking versions. The player's tokens
    // are still in memory, so the next request also shows that the stored session survived.
    open();
    EXPECT_EQ(ServiceSchema::appliedVersion(service_->store()), ServiceSchema::kVersion);
    EXPECT_EQ(call(me, kLoadUser).number("exp"), 7) << "the player and the session are kept";
    // A request with a key makes the service use its table of answered requests, which lost a
    // column above, so this pair of calls shows that the table works again.
    Answer first = keyed(me, "{\"action\":\"UseHeart\", \"useHeart\":1}", "k");
    EXPECT_EQ(keyed(me, "{\"action\":\"UseHeart\", \"useHeart\":1}", "k").text, first.text);
}

// A database that lost one middle version's row (an older program's copy, a hand repair) gets
// that version's tables again, not only the ones above its highest row.
TEST_P(ServiceHostileInputsTest, AMissingMiddleVersionIsAppliedToo) {
    Player me = login();
    service_->runInTransaction([&](ServiceStore& store, long long) {
        // Only this row goes, so rows of higher versions, if there are any, stay and the highest
        // number alone does not reveal the gap.
        store.execute("DELETE FROM schema_version WHERE version = 4");
        store.execute("DROP INDEX tokens_by_expiry");
        store.execute("ALTER TABLE tokens DROP COLUMN predecessor");
    });
    open();
    // Counting the rows finds a gap that the highest version would hide: the count equals kVersion
    // only when no version's row is absent.
    EXPECT_EQ(service_->store().queryInteger("SELECT COUNT(*) FROM schema_version", {}), ServiceSchema::kVersion);
    EXPECT_EQ(call(me, kLoadUser).success, true) << "the session is kept";
    Player other = login("device-2");
    EXPECT_TRUE(call(other, kLoadUser).success) << "a new token pair needs the column version 4 adds";
}

// The case is about the wire: the nickname arrives in the HTTP envelope of a Login.
TEST_P(ServiceHostileInputsTest, TheNicknameFileThroughLoginOverHttp) {
    ServiceHttpServer server(*service_);
    // Port 0 lets the system pick a free port, so the base URL is known only after the start.
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    std::unique_ptr<HttpServiceClient> client = HttpServiceClient::create(server.baseUrl());
    ASSERT_TRUE(client);
    std::string file = hostileFile("service-nickname-61-bytes.txt");
    std::string nickname = file.substr(1, file.find('\n') - 1);
    // The offset of 2 skips the newline and the prefix byte of the second line. If no further
    // newline follows, find returns npos and the next substr keeps the rest.
    std::string then = file.substr(file.find('\n') + 2);
    then = then.substr(0, then.find('\n'));
    std::optional<ServiceReply> login = client->exchange({"{\"action\": \"Login\"}", {}, "wire-device", nickname, {}});
    ASSERT_TRUE(login && login->size() == 2) << "a Token answer and the Login's own";
    Answer tokens = parse(*login);
    ASSERT_TRUE(tokens.success && tokens.token);
    // The second request carries the tokens from the first reply and no device id, so the account
    // is found by its session alone.
    std::optional<ServiceReply> reply = client->exchange({then, *tokens.token, {}, {}, {}});
    ASSERT_TRUE(reply);
    Answer user = parse(*reply);
    ASSERT_TRUE(user.success) << user.text;
    EXPECT_EQ(user.textOf("nickname"), nickname.substr(0, 58));
    server.stop();
}

// A damaged file whose ids can still be read: the new world's ids continue right after them.
TEST_F(ServiceFixture, IdsContinueAfterThoseAKeptFileStillShows) {
    login();
    long long newest = login("device-2").id;
    std::string kept = databasePath() + ".kept";
    std::filesystem::copy_file(databasePath(), kept);
    // With a write-ahead log, committed rows may still be outside the main file. Copying only that
    // file could lose the newest id, which is the one this test depends on.
    for (const char* suffix : {"-wal", "-shm"})
        if (std::filesystem::exists(databasePath() + suffix))
            std::filesystem::copy_file(databasePath() + suffix, kept + suffix);
    // The service is closed before its files are removed, so that the new database does not start
    // beside a connection to the old one.
    service_.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(databasePath() + suffix);
    open();
    // This has to run before the next login, since a new database knows nothing of the ids given
    // out earlier. The login after it must get the id right after the newest one in the kept file.
    service_->continueIdsAfter(kept);
    EXPECT_EQ(login("device-3").id, newest + 1);
}

// A suite name of its own lets this test run on PostgreSQL alone, the store that is reached
// through a server connection. The tests of the base class are not repeated here.
class ServiceBrokenCommitTest : public ServiceHostileInputsTest {};
INSTANTIATE_TEST_SUITE_P(Stores, ServiceBrokenCommitTest, ::testing::Values(StoreKind::Postgres), storeName);

// The connection breaks after the server received COMMIT: the service asks the database what
// became of the transaction instead of answering "not kept" for a request that was applied.
TEST_P(ServiceBrokenCommitTest, ACommitWhoseAnswerWasLostIsCheckedNotCalledAFailure) {
    std::string whyNot;
    PostgresServer* postgres = PostgresServer::shared(whyNot);
    ASSERT_TRUE(postgres);
    CommitBreakingProxy proxy(postgres->port());
    ASSERT_NE(proxy.port(), 0);
    std::string address = postgresAddress_;
    // The colon and the slash are part of the search, so the port's digits cannot match elsewhere
    // in the address. If the port is not found, replace throws instead of letting the test run
    // around the proxy.
    std::string from = ":" + std::to_string(postgres->port()) + "/";
    address.replace(address.find(from), from.size(), ":" + std::to_string(proxy.port()) + "/");
    service_ = LocalGameService::create(PostgresStore::open(address, 1), {}, {}, clock());
    ASSERT_TRUE(service_);
    Player me = login();
    const std::string useHeart = "{\"action\":\"UseHeart\", \"useHeart\":1}";

    // The proxy is armed only after the login, so it is the commit of the keyed request that
    // breaks. broke() then confirms that it happened; without that check an undisturbed request
    // would pass too.
    proxy.armNextCommit();
    Answer applied = keyed(me, useHeart, "broken-1");
    EXPECT_TRUE(proxy.broke());
    EXPECT_TRUE(applied.success) << "it was kept, and said so: " << applied.text;
    EXPECT_EQ(hearts(me), 4);

    // This time the service cannot learn what became of the commit, so it must report an open
    // outcome and not a refusal.
    proxy.armNextCommit(true);
    Answer unknown = keyed(me, useHeart, "broken-2");
    EXPECT_EQ(unknown.status, S::kUnreachable) << "not known, so not \"not kept\": " << unknown.text;
    // The database is back (a new proxy-free service on it): the retry with the key settles it.
    service_ = LocalGameService::create(PostgresStore::open(postgresAddress_, 1), {}, {}, clock());
    ASSERT_TRUE(service_);
    // Either outcome of the broken commit leads to three hearts: if it was kept, the key brings
    // back the stored answer, and if not, the heart is spent now.
    Answer retry = keyed(me, useHeart, "broken-2");
    EXPECT_TRUE(retry.success) << retry.text;
    EXPECT_EQ(hearts(me), 3) << "two requests, two hearts, however their answers went";
}

// A zumblo-server stand-in that answers every request with one fixed answer and notes the keys.
class KeyRecordingServer {
public:
    explicit KeyRecordingServer(std::string answerText) {
        server_.Post(ServiceWire::kPath, [this, answerText](const httplib::Request& request, httplib::Response& response) {
            keys.push_back(request.get_header_value(ServiceWire::kRequestKeyHeader));
            // The success flag follows from the text: an answer that contains an "error" member is
            // sent as failed, and others as successful.
            response.set_content(ServiceWire::encodeReply({{answerText.find("\"error\"") == std::string::npos, answerText}}),
                                 ServiceWire::kContentType);
        });
        // Binding before the thread starts means the port is already known when url() is called.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits up to about two seconds for the listener, so that a client does not send its first
        // request too early.
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stopping makes the listening call return, so the join can finish. A thread still joinable
    // when it is destroyed would end the program.
    ~KeyRecordingServer() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // Holds one entry per request in order of arrival. The server's threads write it, so a test
    // reads it only after its exchanges have returned.
    std::vector<std::string> keys;

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST(ServiceClientKeyTest, TheKeyIsKeptAfterEveryAnswerThatDoesNotSettleTheRequest) {
    auto error = [](int status) {
        return "{\"action\":\"UseHeart\",\"error\":{\"status\":" + std::to_string(status) + ",\"message\":\"m\"}}";
    };
    struct Case {
        std::string answer;
        // True where the answer leaves open whether the request was applied: the retry must then
        // carry the same key, or the action could happen twice. After a settled answer the same
        // text is a new action and needs a new key.
        bool sameKeyOnRetry;
    } cases[] = {
        {error(S::kStoreFailure), true},
        {error(S::kUnreachable), true},
        {error(S::kNotEnoughHearts), false},
        {error(S::kBadRequest), false},
        {"{\"action\":\"UseHeart\",\"result\":{\"heart\":4}}", false},
    };
    for (const Case& c : cases) {
        KeyRecordingServer server(c.answer);
        std::unique_ptr<HttpServiceClient> client = HttpServiceClient::create(server.url());
        ASSERT_TRUE(client);
        // Both requests go through one client, because the client is what remembers a key that is
        // still open.
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(client->exchange({"{\"action\":\"UseHeart\", \"useHeart\":1}", {}, {}, {}, {}}));
        ASSERT_EQ(server.keys.size(), 2u);
        // Two empty keys would compare as equal, so the check below means something only if a key
        // was sent.
        EXPECT_FALSE(server.keys[0].empty());
        EXPECT_EQ(server.keys[0] == server.keys[1], c.sameKeyOnRetry) << c.answer;
    }
}

TEST(ServiceClientKeyTest, TheDeviceSecretTravelsWithLoginOnly) {
    std::vector<std::pair<std::string, std::string>> seen;  // action, device id
    std::mutex mutex;
    auto transport = std::make_shared<DesktopServiceTransport>(
        [&](const ServiceRequest& request) {
            // The transport may call this function from another thread, so the record is guarded.
            std::lock_guard<std::mutex> lock(mutex);
            seen.emplace_back(request.text, request.deviceId);
            return std::optional<ServiceReply>(ServiceReply{});
        },
        "secret-device", "tester", [](DesktopServiceTransport::Task) {});
    for (const char* text : {"{\"action\":\"Init\"}", "{\"action\":\"Login\"}", "{\"action\":\"LoadGameUserInfo\"}",
                             "{\"action\":\"LoginWebview\"}", "{\"action\":\"UseHeart\", \"useHeart\":1}"})
        transport->send(text);
    // Waiting for the queued requests comes first, since the checks below read the record without
    // the lock.
    transport->waitUntilIdle();
    transport->shutdown();
    ASSERT_EQ(seen.size(), 5u);
    // The search also matches LoginWebview, so two of the five requests are expected to carry the
    // device id and the other three an empty one.
    for (const auto& [text, device] : seen)
        EXPECT_EQ(device, text.find("Login") != std::string::npos ? "secret-device" : "") << text;
}

TEST(ServiceClientKeyTest, TheDeviceSecretIsRandomOwnerOnlyAndKept) {
    TempDirectory dir;
    std::string first = DesktopServiceTransport::deviceIdIn(dir.path());
    // Counts four bits per character, as for hex digits, so the id needs at least 32 characters.
    EXPECT_GE(first.size() * 4, 128u) << "at least 128 bits";
    EXPECT_EQ(DesktopServiceTransport::deviceIdIn(dir.path()), first);
    auto permissions = std::filesystem::status(dir.file("service_device_id")).permissions();
    // Only the bits for group and others are compared; the owner's own rights are left open.
    EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    TempDirectory other;
    EXPECT_NE(DesktopServiceTransport::deviceIdIn(other.path()), first);
}

} // namespace
