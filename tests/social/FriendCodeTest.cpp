/*
 * Checks adding friends by code from both sides: the player sends codes typed into home's panel,
 * and answers requests that others send through the message box. The other players have no
 * screens; the helper `as` hands their JSON straight to the service object that the fixture's
 * transport also uses, so both sides meet in one database. Each test loads home first, acts
 * through the layers, steps frames until the answers arrive, then compares the layers' state with
 * row counts read by SQL.
 */
#include <gtest/gtest.h>

#include <map>

#include "bridge/GameFriends.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoGameMessages.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "social/FriendCodeLayer.h"
#include "social/FriendCodeView.h"
#include "social/HomeFixture.h"
#include "social/MessageBoxLayer.h"
#include "service/FriendGraph.h"
#include "social/RowParts.h"
#include "ui/TableView.h"

// Friends by code on a public server, through the home screen's panel and the message box, against
// the real game service: another player on the same service stands for a friend's machine.
class FriendCodeTest : public HomeFixture {
protected:
    // The fixture's SetUp reads this while it creates the service, so the setting holds before the
    // first login. With everyoneFriends left on, the checks that a refused player stays out of the
    // ranking would lose their ground.
    ServiceSettings serviceSettings() const override {
        ServiceSettings settings;
        settings.everyoneFriends = false;
        return settings;
    }

    // Another player's own request, as their game sends it (a Login first); the answer's text.
    std::string as(const std::string& device, const std::string& action) {
        // A reference into the map, so the tokens written below stay for the device's next call. A
        // login that yields no access token leaves the entry empty, and the next call tries again.
        TokenPair& tokens = tokens_[device];
        if (tokens.access.empty()) {
            tokens = {};
            ServiceRequest login{"{\"action\": \"Login\"}", {}, device, device, server_->baseUrl()};
            for (const ServiceAnswer& answer : service_->handle(login)) {
                // The key with its quotes and colon is 16 characters long, so at + 16 is the
                // token's first character; the refresh token's key is one longer, hence 17.
                // Answers without an access token are passed over.
                std::size_t at = answer.text.find("\"access_token\":\"");
                if (at != std::string::npos)
                    tokens = {answer.text.substr(at + 16, 64),
                              answer.text.substr(answer.text.find("\"refresh_token\":\"") + 17, 64)};
            }
        }
        // When the service gives several answers, the last one's text is returned; with none the
        // result is empty.
        std::string text;
        for (const ServiceAnswer& answer : service_->handle({action, tokens, device, device, server_->baseUrl()}))
            text = answer.text;
        return text;
    }
    std::string asFriend(const std::string& action) { return as("Friend", action); }
    std::string codeOf(const std::string& device) {
        std::string text = as(device, "{\"action\": \"LoadGameUserInfo\", \"tag\":-1}");
        // The searched key is 15 characters long: for "friend_code":"ABCDEFGH" the sum lands on
        // the A. The code comes back without the dash that FriendCodeView::shown puts in.
        std::size_t at = text.find("\"friend_code\":\"") + 15;
        return text.substr(at, FriendGraph::kCodeLength);
    }
    std::string friendCode() { return codeOf("Friend"); }
    long long idOf(const std::string& device) {
        std::string text = as(device, "{\"action\": \"LoadGameUserInfo\", \"tag\":-1}");
        // Skips the 10 characters of the key; atoll then stops at the first character after the
        // digits.
        return std::atoll(text.c_str() + text.find("\"user_id\":") + 10);
    }
    // Hides the fixture's count of bridge actions, which takes a string too: in these tests the
    // argument is an SQL query giving one integer. The -1 stays if the query never runs, so it
    // can't pass for an empty table.
    long long count(const std::string& sql) {
        long long n = -1;
        service_->runInTransaction([&](ServiceStore& store, long long) { n = store.queryInteger(sql, {}); });
        return n;
    }
    // Looks in the client's own friend list, not the database, comparing ids as decimal text.
    bool ranked(long long id) {
        for (std::size_t i = 0; i < GameFriends::getInstance().friendArray->count(); ++i)
            if (auto* f = refCast<GameFriends::LeaderBoardFriend>(GameFriends::getInstance().friendArray->objectAtIndex(i));
                f && f->userId == std::to_string(id))
                return true;
        return false;
    }

    // Keyed by device name, so each simulated player keeps one session through a test.
    std::map<std::string, TokenPair> tokens_;
};

TEST_F(FriendCodeTest, APlayerShowsTheirCodeAndSendsAFriendsCodeFromTheEditBox) {
    setPlayer(0, 0, 0, 5);
    IntroLayer* home = reachHome();
    ASSERT_NE(home, nullptr);
    const std::string& mine = GameUserInfo::getInstance().friendCode;
    ASSERT_EQ(mine.size(), FriendGraph::kCodeLength) << "a public server gives the player a code";
    EXPECT_EQ(FriendCodeView::shown("ABCDEFGH"), "ABCD-EFGH");
    EXPECT_NE(FriendCodeView::create({0, 0}, 14, Color3B::white()), nullptr);
    ASSERT_NE(home->getChildByTag(IntroLayer::kFriendCodeButtonTag), nullptr) << "home's button to add friends";

    home->openFriendCode();
    auto* panel = dynamic_cast<FriendCodeLayer*>(home->getChildByTag(IntroLayer::kFriendCodeTag));
    ASSERT_NE(panel, nullptr);
    EditBox* box = panel->editBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isEditing()) << "the keyboard is the edit box's as the panel opens";

    struct Case {
        std::string typed;
        std::string shown;
        long long requests;
    } cases[] = {
        {"ZZZZ-ZZZZ", FriendCodeLayer::outcomeText(-404, false), 0},
        {mine, FriendCodeLayer::outcomeText(-400, false), 0},
        {FriendCodeView::shown(friendCode()), FriendCodeLayer::outcomeText(0, false), 1},
    };
    // The cases share one database, so their order matters: the unknown code and the player's own
    // must leave no row, and the friend's code then adds the first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        box->setText("");
        box->openKeyboard();
        box->insertText(c.typed);
        box->returnPressed();
        EXPECT_TRUE(framesUntil([&] { return panel->outcome() == c.shown; })) << panel->outcome();
        EXPECT_EQ(count("SELECT COUNT(*) FROM friend_requests"), c.requests);
    }
    panel->closeAction(nullptr);
    EXPECT_EQ(home->getChildByTag(IntroLayer::kFriendCodeTag), nullptr);

    // Asked back, the two are friends at once, and the panel says so.
    home->openFriendCode();
    panel = dynamic_cast<FriendCodeLayer*>(home->getChildByTag(IntroLayer::kFriendCodeTag));
    ASSERT_NE(panel, nullptr);
    std::string mutual = asFriend("{\"action\":\"RequestFriend\", \"friend_code\":\"" + mine + "\"}");
    EXPECT_NE(mutual.find("\"friends\":true"), std::string::npos) << mutual;
    // One pair of friends takes two rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM friendships"), 2);
}

TEST_F(FriendCodeTest, AFriendRequestIsAcceptedOrRefusedInTheMessageBox) {
    setPlayer(0, 0, 0, 5);
    IntroLayer* home = reachHome();
    ASSERT_NE(home, nullptr);
    const std::string mine = GameUserInfo::getInstance().friendCode;
    auto box = MessageBoxLayer::create();
    home->addChild(box, 20, IntroLayer::kMessageBoxTag);
    // One who is refused, one who is accepted: each asks, and the box shows their request first.
    for (const char* device : {"Refused", "Accepted"}) {
        SCOPED_TRACE(device);
        const bool accept = std::string(device) == "Accepted";
        ASSERT_NE(as(device, "{\"action\":\"RequestFriend\", \"friend_code\":\"" + mine + "\"}").find("\"result\""),
                  std::string::npos);
        // The box was added before this request was sent, so it has to leave and enter again to
        // load it.
        box->onExit();
        box->onEnter();  // the box asks for the messages as it opens
        ASSERT_TRUE(framesUntil([&] { return KakaoGameMessages::getInstance().friendRequests->count() == 1; }))
            << KakaoGameMessages::getInstance().friendRequests->count() << " requests";
        frames(2);
        auto* request = box->messageInfo(0);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->kind, KakaoGameMessages::GameMessage::FriendRequest);
        // The device name is also passed as the player's name at login, so it returns as the
        // nickname.
        EXPECT_EQ(request->senderNickname, device);
        EXPECT_EQ(request->senderProfileImageUrl, "") << "no stranger's picture";

        TableViewCell* cell = box->table()->cellAtIndex(0);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->getChildByTag(MessageBoxLayer::kCellRefuseTag)->isVisible());
        MenuItemSprite* button =
            RowParts::buttonItem(cell, accept ? MessageBoxLayer::kCellButtonTag : MessageBoxLayer::kCellRefuseTag);
        ASSERT_NE(button, nullptr);
        accept ? box->receiveButtonAction(button) : box->refuseButtonAction(button);
        ASSERT_TRUE(framesUntil([&] { return KakaoGameMessages::getInstance().friendRequests->empty(); }));
        // Refusing comes first so that 0 rows and an unchanged friendsChanged can be seen; after
        // an acceptance both would stay set.
        EXPECT_EQ(count("SELECT COUNT(*) FROM friendships"), accept ? 2 : 0);
        EXPECT_EQ(box->friendsChanged(), accept);
    }
    // Home's ranking takes the new friend once the box has closed, and only them.
    box->setDelegate(home);
    box->backButtonAction(nullptr);
    EXPECT_TRUE(framesUntil([&] { return ranked(idOf("Accepted")); }));
    // Checked only after the accepted friend has appeared, since absence from a list not yet
    // reloaded would prove nothing.
    EXPECT_FALSE(ranked(idOf("Refused")));
}
