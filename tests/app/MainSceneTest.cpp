// The login screen through the bridge: the authorisation question, the login menu, the terms
// check, the login request, the guest game and the terms screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/AgreeReadLayer.h"
#include "app/AppFixture.h"
#include "app/LoadLayer.h"
#include "app/MainScene.h"
#include "engine/scene/MenuItemToggle.h"
#include "play/PlayLayer.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/TableView.h"

namespace {

// The flag is the text "false", not a JSON boolean, and the authorised answer below carries "true"
// the same way.
constexpr const char* kNotAuthorized = R"({"action":"Authorized","result":{"authorized":"false"}})";
constexpr const char* kAuthorizedFailed = R"({"action":"Authorized","error":{"status":-503,"message":"unreachable"}})";

// launch() leaves one root scene, so the login screen is the second on the stack and whatever it
// opens is the third. The scene counts in the tests rest on this.
class MainSceneTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        Common::resetShared(harness_.director().getWinSize());
        launch();
        // Requests sent during the launch would otherwise be counted with those of the login
        // screen.
        host().clearRequests();
    }
    MainScene* openLogin() {
        auto scene = MainScene::scene();
        harness_.director().pushScene(scene);
        // The step lets the pushed scene enter, and entering is what sends the Authorized
        // question.
        harness_.step();
        return dynamic_cast<MainScene*>(scene->getChildren().front().get());
    }
    // The quotes around the name make it match a whole JSON string, so "Login" isn't found inside
    // a longer action name. A request counts once, however often it holds the name.
    int sent(const std::string& action) const {
        const auto& all = host_->requests();
        return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const std::string& r) {
            return r.find("\"" + action + "\"") != std::string::npos;
        }));
    }
    static bool menuShown(MainScene* login) {
        // Relies on the menu's tags being consecutive from the terms toggle to the guest button.
        // One item missing or hidden is enough for false.
        for (int tag = MainScene::kTermsToggleTag; tag <= MainScene::kGuestButtonTag; ++tag) {
            Node* item = login->getChildByTag(tag);
            if (!item || !item->isVisible()) return false;
        }
        return true;
    }
    // The login screen with its menu up (not authorised).
    MainScene* openLoginMenu() {
        MainScene* login = openLogin();
        answer(kNotAuthorized);
        harness_.steps(2);
        return login;
    }
    // Needs the menu to be up, since the toggle is looked up without a null check. It is the first
    // child of the tagged node, and index 1 is its checked state.
    static void checkTerms(MainScene* login) {
        dynamic_cast<MenuItemToggle*>(login->getChildByTag(MainScene::kTermsToggleTag)->getChildren().front().get())
            ->setSelectedIndex(1);
    }
};

TEST_F(MainSceneTest, ThePlayerNotAuthorisedOrNotAnsweredGetsTheLoginMenu) {
    for (const char* answerText : {kNotAuthorized, kAuthorizedFailed}) {
        SCOPED_TRACE(answerText);
        MainScene* login = openLogin();
        EXPECT_EQ(sent("Authorized"), 1);
        EXPECT_FALSE(login->getChildByTag(MainScene::kLoginButtonTag));
        // Error answers go in through answerError, so the path is chosen by the text of the case.
        if (std::string(answerText).find("error") != std::string::npos) answerError(answerText);
        else answer(answerText);
        harness_.steps(2);  // the answer, then the menu on the next frame
        EXPECT_TRUE(menuShown(login));
        EXPECT_FALSE(login->isTermsChecked());
        // Removes this round's screen and requests, so that the next round again counts exactly
        // one Authorized.
        harness_.director().popScene();
        harness_.step();
        host().clearRequests();
    }
}

TEST_F(MainSceneTest, AnAuthorisedPlayerGoesToTheLoadingScreenAndIsAskedAgainOnComingBack) {
    MainScene* login = openLogin();
    answer(R"({"action":"Authorized","result":{"authorized":"true"}})");
    harness_.steps(2);
    EXPECT_TRUE(login->hasMovedOn());
    EXPECT_FALSE(login->getChildByTag(MainScene::kLoginButtonTag));
    // Root, login and loading. The assertion comes first because the next line reads the top
    // scene's first child.
    ASSERT_EQ(harness_.director().sceneCount(), 3u);
    EXPECT_TRUE(dynamic_cast<LoadLayer*>(harness_.director().getRunningScene()->getChildren().front().get()));

    host().clearRequests();
    // Going back makes the login screen enter again, which clears its moved-on state and sends a
    // fresh Authorized question.
    harness_.director().popScene();  // a log-out
    harness_.step();
    EXPECT_FALSE(login->hasMovedOn());
    EXPECT_EQ(sent("Authorized"), 1);
}

TEST_F(MainSceneTest, LoginWithTheTermsUncheckedShowsThePolicyBoardAndSendsNothing) {
    MainScene* login = openLoginMenu();
    host().clearRequests();
    login->loginAction(nullptr);
    EXPECT_TRUE(login->getChildByTag(MainScene::kPolicyAlertTag));
    // The policy board takes the place of the request, so nothing may have been sent since the
    // list was cleared.
    EXPECT_TRUE(host().requests().empty());
    EXPECT_FALSE(app().keepSceneOnForeground);
}

TEST_F(MainSceneTest, LoginWithTheTermsCheckedSendsLoginThenAsksAgainOrShowsTheMenuAfterAFailure) {
    MainScene* login = openLoginMenu();
    checkTerms(login);
    login->loginAction(nullptr);
    EXPECT_EQ(sent("Login"), 1);
    EXPECT_TRUE(app().keepSceneOnForeground);  // the messenger's login leaves the game
    EXPECT_FALSE(menuShown(login));

    // A failed login brings the menu back so that the player can try again.
    answerError(R"({"action":"Login","error":{"status":-1,"message":"cancelled"}})");
    harness_.step();
    EXPECT_TRUE(menuShown(login));

    host().clearRequests();
    // Ticked again for the second try, so the test doesn't depend on whether the menu kept the
    // tick after the failure.
    checkTerms(login);
    login->loginAction(nullptr);
    // A successful login doesn't open the loading screen by itself: the menu stays hidden and
    // Authorized is asked once more.
    answer(R"({"action":"Login"})");
    harness_.steps(2);
    EXPECT_FALSE(menuShown(login));
    EXPECT_EQ(sent("Authorized"), 1);  // the answer to it decides
}

TEST_F(MainSceneTest, TheLoginButtonFollowsTheWindowWidth) {
    struct Case {
        float width;
        std::string picture;
        float scale;
    };
    // The pairs stand close to the limits. 621 still gets the large picture while 620 gets the
    // small one at scale 1, and from 951 up the small one is doubled.
    for (const Case& c : {Case{1080, "kakao_login_button_small", 2.0f}, Case{951, "kakao_login_button_small", 2.0f},
                          Case{720, "kakao_login_button", 1.0f}, Case{621, "kakao_login_button", 1.0f},
                          Case{620, "kakao_login_button_small", 1.0f}, Case{480, "kakao_login_button_small", 1.0f}}) {
        SCOPED_TRACE(c.width);
        MainScene::LoginButton button = MainScene::loginButtonFor(c.width);
        EXPECT_EQ(button.picture, c.picture);
        EXPECT_FLOAT_EQ(button.scale, c.scale);
    }
}

TEST_F(MainSceneTest, TheGuestBoardStartsAMiniPlayOnlyWhenConfirmed) {
    MainScene* login = openLoginMenu();
    login->guestAction(nullptr);
    auto* board = dynamic_cast<AlertLayer*>(login->getChildByTag(MainScene::kGuestAlertTag));
    ASSERT_NE(board, nullptr);
    // Declining only closes the board: the stack stays at root and login.
    login->alertButtonAction(board, AlertLayer::kNoButton);
    EXPECT_FALSE(login->getChildByTag(MainScene::kGuestAlertTag));
    EXPECT_EQ(harness_.director().sceneCount(), 2u);

    // Set to true beforehand so that the check at the end proves the guest game clears it.
    app().isTutorialPlay = true;
    login->guestAction(nullptr);
    login->alertButtonAction(dynamic_cast<AlertLayer*>(login->getChildByTag(MainScene::kGuestAlertTag)),
                             AlertLayer::kYesButton);
    EXPECT_FALSE(login->getChildByTag(MainScene::kGuestAlertTag));
    ASSERT_EQ(harness_.director().sceneCount(), 3u);
    harness_.step();
    Scene* play = harness_.director().getRunningScene();
    EXPECT_TRUE(play->getChildByTag(PlayLayer::kTag));
    EXPECT_TRUE(app().isMiniPlay);
    EXPECT_FALSE(app().isTutorialPlay);
}

TEST_F(MainSceneTest, TheTermsScreenListsEveryLineOfBothTextsAndItsCloseButtonGoesBack) {
    // Written before the terms screen opens, because the lists are filled from it. The empty
    // string in the service text is a line of its own, so three cells are expected, not two.
    FileUtils::writeText(resources_.file("agree.plist"),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                         "<key>service</key><array><string>제1조</string><string>목적</string><string></string></array>\n"
                         "<key>information</key><array><string>수집 항목</string></array>\n</dict>\n</plist>\n");
    MainScene* login = openLoginMenu();
    login->agreeReadAction(nullptr);
    harness_.step();
    Scene* scene = harness_.director().getRunningScene();
    auto* terms = dynamic_cast<AgreeReadLayer*>(scene->getChildren().front().get());
    ASSERT_NE(terms, nullptr);
    ASSERT_NE(terms->serviceLines(), nullptr);
    EXPECT_EQ(terms->serviceLines()->numberOfCellsInTableView(nullptr), 3u);
    EXPECT_EQ(terms->informationLines()->numberOfCellsInTableView(nullptr), 1u);

    terms->closeAction(nullptr);
    harness_.step();
    // Compares pointers: closing has to return to the same login layer, not to a new one.
    EXPECT_EQ(harness_.director().getRunningScene()->getChildren().front().get(), login);
}

TEST_F(MainSceneTest, TheTermsScreenWithoutItsFileShowsEmptyLists) {
    MainScene* login = openLoginMenu();
    login->agreeReadAction(nullptr);
    harness_.step();
    auto* terms = dynamic_cast<AgreeReadLayer*>(harness_.director().getRunningScene()->getChildren().front().get());
    ASSERT_NE(terms, nullptr);
    // The list object exists even without the file and just has no cells.
    EXPECT_EQ(terms->serviceLines()->numberOfCellsInTableView(nullptr), 0u);
}

} // namespace
