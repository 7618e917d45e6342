/*
 * Checks how a friend list fills its table rows and what happens to the pictures it downloads for
 * them. The fixture links a list to a shared array of friends; tests add records, make rows
 * directly or through a real table, and inspect the row's children by tag. Pictures come from a
 * local HTTP server whose images differ in size, so a texture's width tells whose picture it is.
 * Downloads arrive while the engine is stepped, which lets a test reorder, replace or free the
 * list between request and arrival. Rows do not follow later changes by themselves: they show the
 * state of the moment they were made or refilled.
 */
#include "social/FriendTableDataSource.h"

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "bridge/GameUserInfo.h"
#include "engine/platform/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/text/TextRenderer.h"
#include "profile/JxCommonUtil.h"
#include "social/PictureServerFixture.h"
#include "social/RankingArt.h"
#include "social/ThumbnailDownloader.h"
#include "ui/StrokeLabel.h"
#include "ui/TableView.h"

namespace {

using Friend = GameFriends::LeaderBoardFriend;
using DS = FriendTableDataSource;

// Times of sent hearts are set as offsets back from this moment, so remaining times come out as
// exact texts.
constexpr long long kNow = 1'700'000'000;  // the harness's clock
// Digits only, because record() writes ids into the JSON as bare numbers.
const std::string kMe = "1000";
// King 1 (bori) with angel wings (22), a bow tie (17), no glasses, a ribbon (7), red (2), the
// wooden sword (2).
const std::string kDressed = "AD|1|1|22|17|0|7|2|2|딸기 주세요~|";

// Notes the row index of each button call. The info boards are kept in RefPtrs so that they can
// still be examined after the tap that made them is over.
struct RecordingDelegate : FriendTableDataSourceDelegate {
    void heartButtonAction(FriendTableDataSource*, int index) override { hearts.push_back(index); }
    void cellButtonAction(FriendTableDataSource*, int index, Sprite* board) override {
        pictures.push_back(index);
        boards.emplace_back(board);
    }
    void reloadTable() override {}
    std::vector<int> hearts, pictures;
    std::vector<RefPtr<Sprite>> boards;
};

// Sets up the player, an empty friend array and a list that reads from it; a test then adds the
// friends it needs.
class FriendTableDataSourceTest : public PictureServerFixture {
protected:
    FriendTableDataSourceTest() {
        // "/face/N.png": an N x N picture, so each friend's picture can be told apart.
        server.server().Get(R"(/face/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            // Counting requests by path lets the tests prove that a picture was fetched once and
            // not again.
            count(req.path);
            int side = std::stoi(req.matches[1]);
            res.set_content(asText(fixtures::png(side, side, fixtures::patternPixels(side, side))), "image/png");
        });
        // The player's id and public data live in a singleton, and the list compares ids with it
        // to find the own row. This data gives king 3 nothing to wear, colour 4 and no message,
        // which differs from kDressed so that the source of a row's look can be told.
        GameUserInfo::getInstance().userId = kMe;
        GameUserInfo::getInstance().publicDic = JxCommonUtil::makePublicDic("AD|1|3|0|0|0|0|4|1||");
        friends = Array::create();
        list = DS::create();
        // The list keeps this same array and not a copy, so friends added later show up without
        // another setFriends().
        list->setFriends(friends.get());
    }

    // The record returned is the one in the array; changing its fields afterwards changes what the
    // next row made for it shows.
    RefPtr<Friend> add(const std::string& id, const std::string& nickname, long long season,
                       const std::string& publicData = "", const std::string& url = "") {
        auto f = record(id, nickname, season, publicData, url);
        friends->addObject(f);
        return f;
    }
    // A leaderboard entry as the service's friends answer brings it.
    static RefPtr<Friend> record(const std::string& id, const std::string& nickname, long long season,
                                 const std::string& publicData = "", const std::string& url = "") {
        // The scores are derived so that no two fields agree: a season score of 1000 gives 500 for
        // last season and 2000 as the best. Texts are pasted in without escaping, so names and
        // public data must hold no quotes or backslashes.
        std::string json = "{\"user_id\": " + id + ", \"nickname\": \"" + nickname + "\", \"profile_image_url\": \"" +
                           url + "\", \"public_data\": \"" + publicData + "\", \"season_score\": " +
                           std::to_string(season) + ", \"last_season_score\": " + std::to_string(season / 2) +
                           ", \"best_score\": " + std::to_string(season * 2) + "}";
        rapidjson::Document document;
        document.Parse(json.c_str());
        EXPECT_FALSE(document.HasParseError()) << json;
        return Friend::fromJSON(document);
    }
    static std::string face(int side) { return "/face/" + std::to_string(side) + ".png"; }
    // Passing no old cell makes a new one; buttons says whether the row's buttons are enabled.
    RefPtr<TableViewCell> row(int index, bool buttons = true) { return list->makeCell(nullptr, index, buttons); }

    template <class T>
    static T* at(Node* cell, int tag) {
        return dynamic_cast<T*>(cell->getChildByTag(tag));
    }
    static std::string text(Node* cell, int tag) { return at<Label>(cell, tag)->getString(); }
    // The tag belongs to the menu; the button itself is the menu's first child and carries a tag
    // of its own, the row number plus one.
    static MenuItem* item(Node* cell, int tag) {
        return dynamic_cast<MenuItem*>(cell->getChildByTag(tag)->getChildren().front().get());
    }
    // The picture of the item in its normal state, which shows which kind of heart button was
    // chosen.
    static Node* normalImage(Node* cell, int tag) {
        return dynamic_cast<MenuItemSprite*>(item(cell, tag))->getNormalImage();
    }
    // For a friend whose address is face(N) this gives N.
    static int pictureSide(Node* cell) {
        return at<Sprite>(cell, DS::kPictureTag)->getTexture()->pixelsWide();
    }

    // Members are destroyed in reverse order: the list goes first, then the friends, then the art.
    RankingArt art;
    RefPtr<Array> friends;
    RefPtr<DS> list;
};

TEST_F(FriendTableDataSourceTest, MedalsAndRanksGoByPositionWhateverTheScores) {
    const char* medals[] = {"goldmedal.png", "silvermedal.png", "bronzemedal.png", "nonemedal.png", "nonemedal.png"};
    // Scores rise down the list, 0 to 400, so sorting by score would give the last row the gold
    // medal; by position it gets rank 5 and none.
    for (int i = 0; i < 5; ++i) add(std::to_string(2000 + i), "f" + std::to_string(i), 100 * i);
    for (int i = 0; i < 5; ++i) {
        auto cell = row(i);
        EXPECT_EQ(text(cell.get(), DS::kRankTag), std::to_string(i + 1));
        EXPECT_TRUE(RankingArt::shows(cell->getChildByTag(DS::kMedalTag), medals[i])) << i;
    }
}

// The game-end climb: the friend overtaken and the player swap ranks, and the player's row shows
// the new score.
TEST_F(FriendTableDataSourceTest, TheClimbSwapsRankTextsAndMedalsAndShowsTheNewScore) {
    for (int i = 0; i < 5; ++i) add(std::to_string(2000 + i), "f" + std::to_string(i), 9000 - 1000 * i);
    add(kMe, "me", 0);
    // Ranks are zero-based here and shown plus one: the player climbs from the text "6" to "2".
    // The two rows trade places and the rows between keep their ranks, as only these two cells are
    // changed.
    const int myRank = 5, newRank = 1;
    auto overtaken = row(newRank, false);
    auto mine = row(myRank, false);
    list->changeRank(overtaken.get(), myRank);
    list->changeRank(mine.get(), newRank);
    list->setScoreWithScore(mine.get(), 1234567);

    EXPECT_EQ(text(overtaken.get(), DS::kRankTag), "6");
    EXPECT_TRUE(RankingArt::shows(overtaken->getChildByTag(DS::kMedalTag), "nonemedal.png"));
    EXPECT_EQ(text(mine.get(), DS::kRankTag), "2");
    EXPECT_TRUE(RankingArt::shows(mine->getChildByTag(DS::kMedalTag), "silvermedal.png"));
    EXPECT_EQ(text(mine.get(), DS::kScoreTag), "1,234,567");
    // Changing the rank leaves the score alone: the overtaken friend still has the 8,000 of row 1.
    EXPECT_EQ(text(overtaken.get(), DS::kScoreTag), "8,000");
}

TEST_F(FriendTableDataSourceTest, RowsDressTheKingAndPickTheHeartButtonByTheFriendsState) {
    struct Case {
        const char* label;
        std::string id;
        std::string publicData;
        bool blocked;
        // A heart can be sent again after an hour: 3601 is just past it, while 600 still leaves
        // waiting time.
        long long sentAgo;  // seconds since the player's last heart to the friend
        int counter;
        const char* heart;
        bool remainShown;
        const char* status;
        const char* king;
        // Listed in the order of wearTags below. An empty list leaves the worn pieces unchecked.
        std::vector<const char*> wear;  // colour, wings, tie, glasses, hat
    };
    const std::vector<Case> cases = {
        {"can send", "2001", kDressed, false, 3601, 0, "send_strawberry_01.png", false, "딸기 주세요~",
         "wear_yellowcolor_bori.png",
         {"wear_redcolor_bori.png", "wear_angelwing_bori.png", "wear_bowtie_bori.png", "wear_null.png",
          "wear_ribbon_bori.png"}},
        {"sent, counter off", "2002", kDressed, false, 600, 0, "sent_strawberry_01.png", false, "딸기 주세요~",
         "wear_yellowcolor_bori.png", {}},
        {"sent, counter on", "2003", kDressed, false, 600, 4, "sent_strawberry_01.png", true, "딸기 주세요~",
         "wear_yellowcolor_bori.png", {}},
        {"blocks messages", "2004", kDressed, true, 3601, 0, "send_off_strawberry_01.png", false, "딸기 주세요~",
         "wear_yellowcolor_bori.png", {}},
        // Public data of another version: the first king, nothing worn, no message.
        {"other version", "2005", "AD|7|1|22|17|0|7|2|2|hi|", false, 3601, 0, "send_strawberry_01.png", false, "",
         "wear_yellowcolor_pandy.png",
         {"wear_null.png", "wear_null.png", "wear_null.png", "wear_null.png", "wear_null.png"}},
        // The own row shows the player's own public data and the pencil, also when blocking messages.
        {"own row", kMe, kDressed, true, 0, 4, "pencil_01.png", false, DS::kStatusHint, "wear_yellowcolor_kiki.png",
         {"wear_bluecolor_kiki.png", "wear_null.png", "wear_null.png", "wear_null.png", "wear_null.png"}},
    };
    // The friends are added before any row is made, so case i is row i and the player's own row
    // comes last.
    for (const Case& c : cases) {
        auto f = add(c.id, c.label, 5000, c.publicData);
        f->messageBlocked = c.blocked;
        f->lastMessageSentAt = kNow - c.sentAgo;
        f->remainTimeCounter = c.counter;
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        auto cell = row(static_cast<int>(i));
        EXPECT_TRUE(RankingArt::shows(normalImage(cell.get(), DS::kHeartButtonTag), c.heart));
        auto* remain = at<StrokeLabel>(cell.get(), DS::kRemainTimeTag);
        EXPECT_EQ(remain->isVisible(), c.remainShown);
        if (c.remainShown) {
            // The wait is 3600 seconds; 600 have passed, so 3000 remain, which is 50 minutes.
            EXPECT_EQ(remain->getString(), "50:00");
        }
        // For the own row the message comes from the player's own data, which is empty, so the
        // hint appears and the text in its friend record is ignored.
        EXPECT_EQ(text(cell.get(), DS::kStatusTag), c.status);
        Node* king = cell->getChildByTag(DS::kKingTag);
        EXPECT_TRUE(RankingArt::shows(king, c.king));
        const int wearTags[] = {DS::kWearColorTag, DS::kWearWingsTag, DS::kWearTieTag, DS::kWearGlassesTag,
                                DS::kWearHatTag};
        // Worn pieces are children of the king's sprite, not of the cell. A free slot keeps its
        // child with the picture wear_null.png, so the lookup by tag finds a node there too.
        for (std::size_t w = 0; w < c.wear.size(); ++w)
            EXPECT_TRUE(RankingArt::shows(king->getChildByTag(wearTags[w]), c.wear[w])) << c.wear[w];
        bool own = c.id == kMe;
        EXPECT_TRUE(RankingArt::shows(cell->getChildByTag(DS::kBackgroundTag),
                                      own ? "user_cell_on_the_rankingboard.png" : "otheruser_cell_on_the_rankingboard.png"));
        EXPECT_TRUE(RankingArt::shows(cell->getChildByTag(DS::kPictureCapTag),
                                      own ? "user_pictuer_cap_on_rankingboard.png" : "friend_pictuer_cap_on_rankingboard.png"));
        EXPECT_EQ(text(cell.get(), DS::kScoreTag), "5,000");
        // The buttons carry row + 1 as their tag; this is how a press finds its friend again.
        EXPECT_EQ(item(cell.get(), DS::kHeartButtonTag)->getTag(), static_cast<int>(i) + 1);
        EXPECT_EQ(item(cell.get(), DS::kPictureButtonTag)->getTag(), static_cast<int>(i) + 1);
    }
}

// The parts of a row stand side by side as the row's places put them: medal, picture, the king
// with whatever it wears, the name (shortened to its width) and the heart button.
TEST_F(FriendTableDataSourceTest, ARowsPartsStandSideBySide) {
    // Five outfits over four kings, since wings and hats change how wide the drawn king is. The
    // nickname is long enough that it has to be shortened before it can end left of the heart.
    const char* dressed[] = {"AD|1|0|22|17|0|7|2|2||", "AD|1|1|23|17|14|8|3|2||", "AD|1|2|25|20|0|10|6|6||",
                             "AD|1|3|26|0|0|11|3|8||", "AD|1|3|24|19|15|9|5|5||"};
    for (int i = 0; i < 5; ++i) add(std::to_string(2000 + i), "아주아주긴닉네임을가진친구랍니다", 1000 - i, dressed[i]);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(dressed[i]);
        RefPtr<TableViewCell> cell = row(i);
        // The boxes are measured in the cell's own space, so they can be compared with each other
        // and with the cell's width. The first three comparisons allow one point of overlap.
        const Rect medal = RankingArt::drawnBox(cell->getChildByTag(DS::kMedalTag), cell.get());
        const Rect picture = RankingArt::drawnBox(cell->getChildByTag(DS::kPictureTag), cell.get());
        const Rect king = RankingArt::drawnBox(cell->getChildByTag(DS::kKingTag), cell.get());
        const Rect name = RankingArt::drawnBox(cell->getChildByTag(DS::kNameTag), cell.get());
        const Rect heart = RankingArt::drawnBox(cell->getChildByTag(DS::kHeartButtonTag), cell.get());
        EXPECT_LE(medal.maxX(), picture.minX() + 1);
        EXPECT_LE(picture.maxX(), king.minX() + 1);
        EXPECT_LE(king.maxX(), name.minX() + 1);
        EXPECT_LE(name.maxX(), heart.minX());
        EXPECT_LE(heart.maxX(), list->cellSizeForTable(nullptr).width);
    }
}

TEST_F(FriendTableDataSourceTest, AReusedRowTakesTheLookOfItsNewFriend) {
    add(kMe, "me", 10, kDressed);
    auto f = add("2001", "friend", 20, kDressed);
    f->lastMessageSentAt = kNow - 600;
    f->remainTimeCounter = 4;
    // First filled as a friend with a sent heart, a running countdown, a silver medal and button
    // tag 2. A refill that skipped one of these would leave it on the player's row.
    auto cell = row(1);
    // Refills the given cell in place, so the pointer held here shows the result.
    list->makeCell(cell, 0, true);
    EXPECT_TRUE(RankingArt::shows(normalImage(cell.get(), DS::kHeartButtonTag), "pencil_01.png"));
    EXPECT_FALSE(at<StrokeLabel>(cell.get(), DS::kRemainTimeTag)->isVisible());
    EXPECT_TRUE(RankingArt::shows(cell->getChildByTag(DS::kMedalTag), "goldmedal.png"));
    EXPECT_EQ(text(cell.get(), DS::kNameTag), "me");
    EXPECT_EQ(item(cell.get(), DS::kHeartButtonTag)->getTag(), 1);
}

TEST_F(FriendTableDataSourceTest, NamesAreShortenedByWholeCharactersToTheRowWidth) {
    // Measures with the name's font size, so the limit is checked in real text widths and not in
    // character counts.
    auto width = [](const std::string& t) { return TextRenderer::measure(t, "", DS::kNameFontSize).width; };
    const std::string fits = "줌블로킹";
    ASSERT_LE(width(fits), DS::kNameWidth);
    EXPECT_EQ(DS::shortenedName(fits), fits);
    // An empty name stays empty; no dots are added to it.
    EXPECT_EQ(DS::shortenedName(""), "");

    // A name from outside may be of any length.
    for (const std::string& longName : {std::string(40, 'W'), std::string("딸기공주딸기공주딸기공주딸기공주딸기공주"),
                                        std::string(100000, 'i')}) {
        std::string shown = DS::shortenedName(longName);
        // Needed before the next line: with fewer than three bytes, size() - 3 would wrap around
        // to a huge position.
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "...");
        EXPECT_LE(width(shown), DS::kNameWidth);
        std::string kept = shown.substr(0, shown.size() - 3);
        EXPECT_EQ(longName.compare(0, kept.size(), kept), 0) << "a prefix of the name";
        // Never half a character: the kept part ends where a character of the name begins.
        ASSERT_LT(kept.size(), longName.size());
        // In UTF-8 the bytes after a character's first have the form 10xxxxxx, which the mask 0xC0
        // turns into 0x80. A Korean syllable takes three bytes, so a cut after 12 is allowed and
        // one after 13 or 14 is not.
        EXPECT_NE(static_cast<unsigned char>(longName[kept.size()]) & 0xC0, 0x80);
        // And no character more would fit.
        std::size_t next = kept.size() + 1;
        while (next < longName.size() && (static_cast<unsigned char>(longName[next]) & 0xC0) == 0x80) ++next;
        // The loop above has moved next past one more whole character: from 12 kept bytes it
        // starts at 13, skips two following bytes and stops at 15. That longer text with its dots
        // must be too wide, so the shortening did not cut more than needed.
        EXPECT_GT(width(longName.substr(0, next) + "..."), DS::kNameWidth);
    }
    // Where even "..." is too wide the cutting stops once the text is used up.
    EXPECT_EQ(DS::shortenToWidth("딸기공주", 200, 10), "...");
}

TEST_F(FriendTableDataSourceTest, LastWeekModeShowsLastSeasonScoresWithEveryButtonOff) {
    for (int i = 0; i < 3; ++i) add(std::to_string(2000 + i), "f", 1000 * (i + 1));
    struct Case {
        bool lastWeek;
        bool tableTouch;
        bool enabled;
        const char* score;
    };
    // Buttons work only if the table takes touches and the list is not in last-week mode. The
    // third case leaves touches on to show that the mode alone disables them; row 0 then shows 500
    // instead of 1,000.
    for (const Case& c : {Case{false, true, true, "1,000"}, Case{false, false, false, "1,000"},
                          Case{true, true, false, "500"}}) {
        list->setLastWeekMode(c.lastWeek);
        auto table = TableView::create(list.get(), Common::sharedUtil().ccss(273, 232));
        table->setTouchEnabled(c.tableTouch);
        auto cell = list->tableCellAtIndex(table.get(), 0);
        EXPECT_EQ(text(cell.get(), DS::kScoreTag), c.score);
        EXPECT_EQ(item(cell.get(), DS::kHeartButtonTag)->isEnabled(), c.enabled);
        EXPECT_EQ(item(cell.get(), DS::kPictureButtonTag)->isEnabled(), c.enabled);
    }
}

// A table on screen: the row buttons reach the delegate through the real touch path.
TEST_F(FriendTableDataSourceTest, RowButtonsReportTheirRowToTheDelegate) {
    add("2001", "first", 300);
    add("2002", "둘째", 200, kDressed);
    RecordingDelegate delegate;
    list->setDelegate(&delegate);
    auto scene = engine.runScene();
    auto table = TableView::create(list.get(), Common::sharedUtil().ccss(273, 232));
    table->setVerticalFillOrder(TableView::TopDown);
    // The list is both the table's data source and its delegate.
    table->setDelegate(list.get());
    scene->addChild(table);
    table->reloadData();
    engine.step();
    // Rows are 124 points high from the view's top (464): row 1 centres at y = 464 - 124 - 62.
    engine.tap({478, 278});   // row 1's heart button
    engine.tap({150, 278});   // row 1's picture
    engine.tap({478, 402});   // row 0's heart button
    EXPECT_EQ(delegate.hearts, (std::vector<int>{1, 0}));
    // An ASSERT, because boards[0] is read next and must exist.
    ASSERT_EQ(delegate.pictures, std::vector<int>{1});
    // The info board of row 1: the friend's name, best score and dressed king.
    Sprite* board = delegate.boards[0].get();
    EXPECT_TRUE(RankingArt::shows(board, "friend_info_board.png"));
    std::vector<std::string> texts;
    bool king = false;
    // The labels are gathered in child order, so the comparison below also fails when the board
    // has an extra label. The king is recognised by his base picture and his wings are then looked
    // up beneath him.
    for (const auto& child : board->getChildren()) {
        if (auto* label = dynamic_cast<Label*>(child.get())) texts.push_back(label->getString());
        if (RankingArt::shows(child.get(), "wear_yellowcolor_bori.png"))
            king = RankingArt::shows(child->getChildByTag(DS::kWearWingsTag), "wear_angelwing_bori.png");
    }
    // The best score is twice the season score of 200, as record() sets it.
    EXPECT_EQ(texts, (std::vector<std::string>{"둘째", "400"}));
    EXPECT_TRUE(king);

    // The same places on row 0 are tapped again with the buttons off: the counts must stay at the
    // two hearts and one picture from before.
    list->setLastWeekMode(true);
    table->reloadData();
    engine.step();
    engine.tap({478, 402});
    engine.tap({150, 402});
    EXPECT_EQ(delegate.hearts.size(), 2u);
    EXPECT_EQ(delegate.pictures.size(), 1u);
}

TEST_F(FriendTableDataSourceTest, AnEmptyPictureAddressShowsTheDefaultAndFetchesNothing) {
    add("2001", "no picture", 10);
    // Log capture has to begin before the row is made, since making the row is what writes the
    // message.
    LogCapture log;
    auto cell = row(0);
    EXPECT_TRUE(RankingArt::shows(cell->getChildByTag(DS::kPictureTag), "picture00.png"));
    // An empty address is turned away before a download is entered, so nothing is left pending.
    EXPECT_EQ(list->downloadCount(), 0u);
    EXPECT_TRUE(log.contains("URL Length is zero ..."));
}

// Pictures asked for rows 0 and 1; before they arrive the list is reloaded in another order
// (new records, as the service's answer brings), and one friend leaves it.
TEST_F(FriendTableDataSourceTest, APictureGoesToTheFriendItWasAskedForAfterAReorder) {
    add("2001", "a", 300, "", server.url(face(5)));
    add("2002", "b", 200, "", server.url(face(7)));
    add("2003", "c", 100, "", server.url(face(9)));
    // Making a row is what starts its download; the cells themselves are dropped at once and are
    // not needed for the arrival.
    for (int i = 0; i < 3; ++i) row(i);
    EXPECT_EQ(list->downloadCount(), 3u);
    row(0);  // asked again while in flight: not fetched twice

    auto reloaded = Array::create();
    reloaded->addObject(record("2002", "b", 250, "", server.url(face(7))));  // b, a; c is gone
    reloaded->addObject(record("2001", "a", 240, "", server.url(face(5))));
    // The requests were made for the old records. The new ones are different objects with the same
    // ids in another order, so neither a kept row index nor a kept record would lead to the right
    // friend; the user id does.
    list->setFriends(reloaded.get());
    LogCapture log;
    // First the server must have seen the three requests, then the engine is stepped until the
    // list has none open. The download for the friend who left is closed as well, or the count
    // would not reach 0.
    ASSERT_TRUE(waitForHits(face(5), 1) && waitForHits(face(7), 1) && waitForHits(face(9), 1));
    ASSERT_TRUE(stepUntil(engine, [&] { return list->downloadCount() == 0; }));

    auto pictureOf = [](Ref* f) { return refCast<SpriteFrame>(static_cast<Friend*>(f)->picture.get()); };
    // Checked before use because the width checks below read through the frames.
    ASSERT_TRUE(pictureOf(reloaded->objectAtIndex(0)) && pictureOf(reloaded->objectAtIndex(1)));
    EXPECT_EQ(pictureOf(reloaded->objectAtIndex(0))->texture()->pixelsWide(), 7);  // b
    EXPECT_EQ(pictureOf(reloaded->objectAtIndex(1))->texture()->pixelsWide(), 5);  // a
    EXPECT_TRUE(log.contains("user 2003"));
    for (const auto& old : *friends) EXPECT_FALSE(static_cast<Friend*>(old.get())->picture) << "the old records";
    // Three hits in total, although row 0 was asked for twice while its picture was on the way.
    EXPECT_EQ(hits(face(5)) + hits(face(7)) + hits(face(9)), 3);

    // The rows show them from the next reload on; the friend who left has the cached copy.
    EXPECT_EQ(pictureSide(row(0).get()), 7);
    EXPECT_EQ(pictureSide(row(1).get()), 5);
    // With the old array back, the friend who left is row 2 again. Her record has no picture, so
    // the width of 9 comes from the downloader's cache, and the open count stays at 0.
    list->setFriends(friends.get());
    EXPECT_EQ(pictureSide(row(2).get()), 9);
    EXPECT_EQ(list->downloadCount(), 0u);
}

TEST_F(FriendTableDataSourceTest, AFailedPictureIsNotAskedForAgainWhileTheListLives) {
    add("2001", "a", 300, "", server.url("/missing.png"));
    row(0);
    ASSERT_TRUE(waitForHits("/missing.png", 1));
    // Steps let the failure reach the list before the row is made again; otherwise the second
    // request would be held back just for being still in flight.
    engine.steps(3);
    auto cell = row(0);
    engine.steps(3);
    EXPECT_TRUE(RankingArt::shows(cell->getChildByTag(DS::kPictureTag), "picture00.png"));
    EXPECT_EQ(hits("/missing.png"), 1);
    // Unlike a finished download, a failed one stays counted, and this entry is what keeps the row
    // from asking again.
    EXPECT_EQ(list->downloadCount(), 1u);
}

TEST_F(FriendTableDataSourceTest, AListFreedBeforeItsPictureArrivesHearsNothing) {
    auto f = add("2001", "a", 300, "", server.url(face(6)));
    row(0);
    // Drops the fixture's reference, which frees the list while its request is still open. The
    // record f lives on, so it can be checked that nobody gave it a picture.
    list = nullptr;
    LogCapture log;
    ASSERT_TRUE(waitForHits(face(6), 1));
    engine.steps(2);
    EXPECT_FALSE(f->picture);
    EXPECT_TRUE(log.contains("after its owner was gone"));
    // The copy is kept for the next list.
    EXPECT_TRUE(ThumbnailDownloader::getSpriteFrameWithUrl(server.url(face(6))));
}

TEST_F(FriendTableDataSourceTest, ARowLeftBehindByAFreedListCallsNothing) {
    add("2001", "a", 300);
    RecordingDelegate delegate;
    list->setDelegate(&delegate);
    auto cell = row(0);
    // The row is held by the test and outlives the list that made it, so its two buttons now have
    // no one to report to.
    list = nullptr;
    LogCapture log;
    item(cell.get(), DS::kHeartButtonTag)->activate();
    item(cell.get(), DS::kPictureButtonTag)->activate();
    EXPECT_TRUE(delegate.hearts.empty() && delegate.pictures.empty());
    // One message for each button pressed: the calls arrive, find the owner gone and stop before
    // the delegate, which is still alive here.
    EXPECT_EQ(log.count("after its owner was gone"), 2);
}

} // namespace
