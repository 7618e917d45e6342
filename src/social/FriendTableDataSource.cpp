/*
 * Fills the rows of a friends' ranking table, builds the info board of a single friend and passes
 * button touches on to a delegate. The table asks for a row by index; makeCell reuses a dequeued
 * cell or builds a new one, then refills its changing parts from the friend at that index in
 * friends_, whose order is the ranking. A picture not yet known is fetched once per user through
 * downloads_, and completionHandler stores it on the friend for later fills. Buttons carry their
 * row in their tag, from which the touch handlers get the index back.
 */
#include "social/FriendTableDataSource.h"

#include "bridge/GameUserInfo.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Sprite.h"
#include "engine/text/TextRenderer.h"
#include "profile/JxCommonUtil.h"
#include "social/ThumbnailDownloader.h"
#include "ui/Common.h"
#include "ui/StrokeLabel.h"
#include "ui/TableView.h"

namespace {

using Friend = GameFriends::LeaderBoardFriend;

constexpr const char* kSystemFont = "";
// Counted in UTF-8 characters, not bytes; shortenToWidth cuts here before it measures anything.
constexpr std::size_t kMaxShownCharacters = 64;
constexpr const char* kNoPicture = "picture00.png";
const Color3B kNameColor{20, 57, 90};

// The accessory slots of the public dictionary, with the tags of their sprites on the king.
struct WearSlot {
    const char* key;
    int tag;
};
// makeCellParts, makeFriendInfoBoard and dressKing all walk this table, so a slot added here gets
// its sprite and its frame in each of them.
constexpr WearSlot kWearSlots[] = {
    {"WC", FriendTableDataSource::kWearColorTag},   {"WW", FriendTableDataSource::kWearWingsTag},
    {"WT", FriendTableDataSource::kWearTieTag},     {"WG", FriendTableDataSource::kWearGlassesTag},
    {"WH", FriendTableDataSource::kWearHatTag},
};

RefPtr<SpriteFrame> frameNamed(const std::string& name) {
    return SpriteFrameCache::getInstance().spriteFrameOrPlaceholder(name);
}

RefPtr<Sprite> spriteAt(const std::string& frame, Point position, Point anchor) {
    auto sprite = Sprite::createWithSpriteFrameName(frame);
    sprite->setAnchorPoint(anchor);
    sprite->setPosition(position);
    return sprite;
}

RefPtr<Label> labelAt(const std::string& font, float size, Color3B color, Point position, Point anchor) {
    auto label = Label::create("", font, size);
    label->setColor(color);
    label->setAnchorPoint(anchor);
    label->setPosition(position);
    return label;
}

// Null when the cell is null, has no child with the tag, or the child is of another type. The row
// fillers that use the result unchecked rely on makeCellParts having added that part with that
// type.
template <class T>
T* part(Node* cell, int tag) {
    return cell ? dynamic_cast<T*>(cell->getChildByTag(tag)) : nullptr;
}

// The one item of a row's button menu.
MenuItemSprite* buttonItem(Node* cell, int tag) {
    Node* menu = cell ? cell->getChildByTag(tag) : nullptr;
    if (!menu || menu->getChildren().empty()) return nullptr;
    return dynamic_cast<MenuItemSprite*>(menu->getChildren().front().get());
}

// Swaps the pictures inside the existing item, so its callback, tag and place in the menu stay as
// they are. Number 1 of the stem is the normal picture, number 2 the pressed one.
void showFrames(MenuItemSprite* item, const std::string& stem) {
    if (auto* normal = dynamic_cast<Sprite*>(item->getNormalImage()))
        normal->setDisplayFrame(frameNamed(Common::frameName(stem, 1)));
    if (auto* pressed = dynamic_cast<Sprite*>(item->getSelectedImage()))
        pressed->setDisplayFrame(frameNamed(Common::frameName(stem, 2)));
}

// Byte length of the text's first n UTF-8 characters (all of it when it is shorter).
std::size_t prefixOfCharacters(const std::string& text, std::size_t n) {
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < n; ++characters) {
        // The first byte is taken whatever it is, so the loop moves on even in malformed text; the
        // bytes after it of the form 10xxxxxx belong to the same character. For a three-byte
        // Hangul syllable followed by "a", n = 1 gives 3 and n = 5 stops at the text's end with 4.
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return end;
}

// index is the row counted from 0, so the first three rows get medals. The fourth and later ones
// get a frame too, which replaces the medal a reused cell may still show.
const char* medalOf(int index) {
    switch (index) {
        case 0: return "goldmedal.png";
        case 1: return "silvermedal.png";
        case 2: return "bronzemedal.png";
        default: return "nonemedal.png";
    }
}

void showPicture(Sprite* picture, RefPtr<SpriteFrame> frame) {
    picture->setDisplayFrame(frame ? std::move(frame) : frameNamed(kNoPicture));
    // Filtering belongs to the texture, which comes with the frame, so it is set after each change
    // of frame. It matters because rows and info board both draw the picture at 0.8 of its size.
    if (Texture2D* texture = picture->getTexture()) texture->setSmoothFiltering(true);
}

} // namespace

RefPtr<FriendTableDataSource> FriendTableDataSource::create() {
    return RefPtr<FriendTableDataSource>(new FriendTableDataSource());
}

// ---------------------------------------------------------------- the table

Size FriendTableDataSource::cellSizeForTable(TableView*) { return Common::sharedUtil().ccss(273, 62); }

unsigned FriendTableDataSource::numberOfCellsInTableView(TableView*) {
    // Before a list is set the table simply has no rows.
    return friends_ ? static_cast<unsigned>(friends_->count()) : 0;
}

RefPtr<TableViewCell> FriendTableDataSource::tableCellAtIndex(TableView* table, unsigned idx) {
    // The buttons work only while the table itself takes touches and this week's scores are shown;
    // last week's ranking is for looking at.
    bool buttonsEnabled = table->isTouchEnabled() && !lastWeekMode_;
    return makeCell(table->dequeueCell(), static_cast<int>(idx), buttonsEnabled);
}

void FriendTableDataSource::tableCellTouched(TableView*, TableViewCell* cell) {
    Log::info("cell touched at index: %i", cell ? static_cast<int>(cell->getIdx()) : -1);
}

// ---------------------------------------------------------------- rows

RefPtr<TableViewCell> FriendTableDataSource::makeCellParts() {
    auto cell = TableViewCell::create();
    cell->addChild(spriteAt("otheruser_cell_on_the_rankingboard.png", {0, 0}, {0, 0}), 0, kBackgroundTag);
    cell->addChild(labelAt("BradBunR.ttf", 60, {29, 66, 101}, Common::ccnp(25, 12), {0.5f, 0}), 0, kRankTag);
    cell->addChild(spriteAt("nonemedal.png", Common::ccnp(6, 8), {0, 0}), 0, kMedalTag);
    auto picture = spriteAt(kNoPicture, Common::ccnp(42, 9), {0, 0});
    picture->setScale(0.8f);
    cell->addChild(picture, 0, kPictureTag);
    // The texts lie above the king, whose wings and hats may reach under them.
    cell->addChild(labelAt(kSystemFont, kNameFontSize, kNameColor, Common::ccnp(135, 39), {0, 0}), 1, kNameTag);
    auto score = labelAt("zumblo.ttf", 37, Color3B::white(), Common::ccnp(135, 18), {0, 0});
    score->enableShadow({2, -2}, 0.5f, 1);
    cell->addChild(score, 1, kScoreTag);
    cell->addChild(labelAt(kSystemFont, 18, Color3B::black(), Common::ccnp(135, 8), {0, 0}), 1, kStatusTag);

    auto king = spriteAt("character_pandy_at_shopboard.png", Common::ccnp(88, 5), {0, 0});
    king->setScale(0.5f);
    // Every slot gets its sprite now, even with nothing worn, so that dressKing has only frames to
    // change.
    for (const WearSlot& slot : kWearSlots) king->addChild(spriteAt("wear_null.png", {0, 0}, {0, 0}), 0, slot.tag);
    cell->addChild(king, 0, kKingTag);

    auto cap = Sprite::createWithSpriteFrameName("friend_pictuer_cap_on_rankingboard.png");
    cap->setPosition(Common::ccnp(136.5f, 31));
    cell->addChild(cap, 0, kPictureCapTag);
    // The buttons call through the guard: a row left behind by a freed list calls nothing.
    auto pictureButton = Common::createSingleItemMenuForScroll("cell_on_the_rankingboard_pictuer_cap", nullptr,
                                                               nullptr, Common::ccnp(136.5f, 31), 0, 1);
    cell->addChild(pictureButton, 0, kPictureButtonTag);
    auto heartButton =
        Common::createSingleItemMenuForScroll("send_strawberry", nullptr, nullptr, Common::ccnp(239, 31), 0, 1);
    cell->addChild(heartButton, 0, kHeartButtonTag);
    // Bound once for the life of the cell. The handlers learn the row from the item's tag, so
    // reuse for another friend needs a new tag but no new callback.
    buttonItem(cell.get(), kPictureButtonTag)->setCallback(guard_.wrap([this](Ref* sender) { cellButtonAction(sender); }));
    buttonItem(cell.get(), kHeartButtonTag)->setCallback(guard_.wrap([this](Ref* sender) { sendHeartAction(sender); }));

    auto remain = StrokeLabel::create("", "zumblo.ttf", 29, Color3B::white(), {190, 3, 95}, 3);
    remain->setAnchorPoint({0.5f, 0});
    remain->setPosition(Common::ccnp(232, 30));
    // Hidden until fillHeartButton finds a waiting time to show.
    remain->setVisible(false);
    cell->addChild(remain, 0, kRemainTimeTag);
    return cell;
}

RefPtr<TableViewCell> FriendTableDataSource::makeCell(RefPtr<TableViewCell> cell, int index, bool buttonsEnabled) {
    // The table may have no cell to reuse, and one without the background part was not built by
    // makeCellParts; both cases get a fresh cell, since the lines below expect its parts.
    if (!cell || !cell->getChildByTag(kBackgroundTag)) cell = makeCellParts();
    Friend* f = friendInfo(index);
    // Checked after the cell exists, so the table gets a cell even for a row without a friend.
    if (!f) {
        Log::warning("ranking: no friend at row %d", index);
        return cell;
    }
    const bool own = isOwnRow(*f);
    const Dictionary* publicDic = publicDicOf(*f);

    part<Sprite>(cell.get(), kBackgroundTag)
        ->setDisplayFrame(frameNamed(own ? "user_cell_on_the_rankingboard.png" : "otheruser_cell_on_the_rankingboard.png"));
    changeRank(cell.get(), index);
    fillPicture(cell.get(), *f, index);
    part<Label>(cell.get(), kNameTag)->setString(shortenedName(f->nickname));
    setScoreWithScore(cell.get(), lastWeekMode_ ? f->lastSeasonScore : f->seasonScore);
    dressKing(cell->getChildByTag(kKingTag), publicDic);

    std::string status;
    if (Common::isDictionary(publicDic)) status = publicDic->textForKey("st_msg");
    // The hint stands in only on the player's own row; a friend without a message gets an empty
    // text, which also clears what a reused cell showed before.
    if (status.empty() && own) status = kStatusHint;
    part<Label>(cell.get(), kStatusTag)->setString(status);

    MenuItemSprite* pictureItem = buttonItem(cell.get(), kPictureButtonTag);
    // Tags count from 1: row 0 carries tag 1, and the touch handlers subtract 1 again. Both
    // buttons of a row have to keep to this.
    pictureItem->setTag(index + 1);
    pictureItem->setEnabled(buttonsEnabled);
    part<Sprite>(cell.get(), kPictureCapTag)
        ->setDisplayFrame(frameNamed(own ? "user_pictuer_cap_on_rankingboard.png" : "friend_pictuer_cap_on_rankingboard.png"));
    fillHeartButton(cell.get(), *f, index, buttonsEnabled);
    return cell;
}

void FriendTableDataSource::changeRank(Node* cell, int index) {
    if (auto* rank = part<Label>(cell, kRankTag)) rank->setString(std::to_string(index + 1));
    if (auto* medal = part<Sprite>(cell, kMedalTag)) medal->setDisplayFrame(frameNamed(medalOf(index)));
}

void FriendTableDataSource::setScoreWithScore(Node* cell, long long score) {
    if (auto* label = part<Label>(cell, kScoreTag)) label->setString(Common::formatedString(score));
}

void FriendTableDataSource::fillPicture(Node* cell, Friend& f, int index) {
    RefPtr<SpriteFrame> frame = knownPicture(f);
    if (!frame) startThumbNailDownload(f, index);
    showPicture(part<Sprite>(cell, kPictureTag), std::move(frame));
}

void FriendTableDataSource::fillHeartButton(Node* cell, const Friend& f, int index, bool enabled) {
    MenuItemSprite* item = buttonItem(cell, kHeartButtonTag);
    item->setTag(index + 1);
    item->setEnabled(enabled);
    auto* remain = part<StrokeLabel>(cell, kRemainTimeTag);
    // Hidden first because a reused cell may still show another friend's time; only the last
    // branch below turns it on again.
    remain->setVisible(false);
    // The order decides: the own row gets the pencil whatever its other fields say, and a friend
    // who blocks messages shows the off picture even when a heart could be sent by time. The
    // pencil sits on the same button, so touching it also ends in the delegate's
    // heartButtonAction.
    if (isOwnRow(f)) {
        showFrames(item, "pencil");
    } else if (f.messageBlocked) {
        showFrames(item, "send_off_strawberry");
    } else if (JxCommonUtil::canSentHeart(f.lastMessageSentAt)) {
        showFrames(item, "send_strawberry");
    } else {
        showFrames(item, "sent_strawberry");
        // A heart was sent and the wait is not over; the time is written only while the friend's
        // counter is above 0.
        if (f.remainTimeCounter > 0) {
            remain->setString(JxCommonUtil::getRemainTimeStr(f.lastMessageSentAt));
            remain->setVisible(true);
        }
    }
}

void FriendTableDataSource::dressKing(Node* king, const Dictionary* publicDic) {
    auto* body = dynamic_cast<Sprite*>(king);
    // A null king or a node that is no sprite is left alone.
    if (!body) return;
    body->setDisplayFrame(frameNamed("wear_yellowcolor_" + JxCommonUtil::getKingNameFromPublicDic(publicDic) + ".png"));
    // Each slot is given its frame again, so the accessories of the friend a reused row showed
    // before are replaced too.
    for (const WearSlot& slot : kWearSlots) {
        if (auto* wear = part<Sprite>(king, slot.tag))
            wear->setDisplayFrame(JxCommonUtil::makeAccessoryFrameFromPublicDic(publicDic, slot.key));
    }
}

// Gives the text itself when it fits, otherwise as many leading characters as fit together with
// "...". If "ABC..." is the longest that fits, "ABCDEF" goes through "ABCDE..." and "ABCD..." to
// "ABC...".
std::string FriendTableDataSource::shortenToWidth(const std::string& text, float fontSize, float width) {
    auto measured = [fontSize](const std::string& t) { return TextRenderer::measure(t, kSystemFont, fontSize).width; };
    std::string working = text;
    std::string shown = text;
    // No row holds more characters than this: a name from outside that is longer is cut at once, so
    // an endless one costs no more measuring than a long one.
    std::size_t end = prefixOfCharacters(text, kMaxShownCharacters);
    // A text of 70 one-byte characters gives end = 64 and goes on as those 64 plus the dots; one
    // of exactly 64 gives end equal to its size and stays whole.
    if (end < text.size()) {
        working = text.substr(0, end);
        shown = working + "...";
    }
    // The dots are measured along with the rest once something was cut. When not even one
    // character fits, working runs empty and "..." is returned, whatever its width.
    while (!working.empty() && measured(shown) > width) {
        // Erases from the start of the last character to the end, so a character of several bytes
        // goes as a whole and the text stays valid UTF-8.
        working.erase(Common::offsetOfLastUTF8Char(working));
        shown = working + "...";
    }
    return shown;
}

// ---------------------------------------------------------------- the info board

RefPtr<Sprite> FriendTableDataSource::makeFriendInfoBoard(int index) {
    Friend* f = friendInfo(index);
    if (!f) {
        Log::warning("ranking: no friend at row %d for the info board", index);
        return nullptr;
    }
    const Dictionary* publicDic = publicDicOf(*f);
    const Common& common = Common::sharedUtil();
    auto board = Sprite::createWithSpriteFrameName("friend_info_board.png");
    board->setScale(common.screenScale());
    board->setPosition(common.centerPoint());

    auto picture = Sprite::createWithSpriteFrameName(kNoPicture);
    showPicture(picture.get(), knownPicture(*f));
    picture->setPosition(Common::ccnp(69, 122));
    picture->setScale(0.8f);
    board->addChild(picture);
    board->addChild(spriteAt("picture_cap_on_friend_info_board.png", {0, 0}, {0, 0}));

    auto name = labelAt(kSystemFont, kNameFontSize, kNameColor, Common::ccnp(102, 129), {0, 0});
    name->setString(shortenedName(f->nickname));
    board->addChild(name);
    auto best = labelAt("zumblo.ttf", 35, Color3B::white(), Common::ccnp(100, 100), {0, 0});
    best->setString(Common::formatedString(f->bestScore));
    board->addChild(best);

    auto king = spriteAt("character_pandy_at_shopboard.png", Common::ccnp(50, 28), {0, 0});
    king->setScale(0.6f);
    for (const WearSlot& slot : kWearSlots) king->addChild(spriteAt("wear_null.png", {0, 0}, {0, 0}), 0, slot.tag);
    // The slot sprites have to be on the king by now, because dressKing finds them by tag and
    // passes over missing ones.
    dressKing(king.get(), publicDic);
    board->addChild(king);

    auto weapon = Sprite::createWithSpriteFrame(JxCommonUtil::makeWeaponFrameFromPublicDic(publicDic, "WP"));
    weapon->setAnchorPoint({0, 0});
    weapon->setPosition(Common::ccnp(140, 31));
    weapon->setScale(0.7f);
    board->addChild(weapon);
    return board;
}

// ---------------------------------------------------------------- friends

GameFriends::LeaderBoardFriend* FriendTableDataSource::friendInfo(int index) const {
    // Negative values are ruled out before the cast, which would turn -1 into a huge index. With
    // three friends 0 to 2 are valid and 3 gives null.
    if (!friends_ || index < 0 || static_cast<std::size_t>(index) >= friends_->count()) return nullptr;
    return refCast<Friend>(friends_->objectAtIndex(static_cast<std::size_t>(index)));
}

const std::string& FriendTableDataSource::myId() { return GameUserInfo::getInstance().userId; }

// An empty id counts as nobody's: without that test a friend lacking an id would pass for the
// player while the player's own id is empty too.
bool FriendTableDataSource::isOwnRow(const Friend& f) const { return !f.userId.empty() && f.userId == myId(); }

const Dictionary* FriendTableDataSource::publicDicOf(const Friend& f) const {
    // The own row reads the player's live data rather than the list's entry, so a changed outfit
    // or status message shows without a new list.
    return isOwnRow(f) ? GameUserInfo::getInstance().publicDic.get() : f.publicDic().get();
}

RefPtr<SpriteFrame> FriendTableDataSource::knownPicture(const Friend& f) {
    // A picture stored by completionHandler wins over the lookup by address. Null means that
    // neither has one, and it is up to the caller to start a download.
    if (auto* downloaded = refCast<SpriteFrame>(f.picture.get())) return RefPtr<SpriteFrame>(downloaded);
    if (f.profileImageUrl.empty()) return nullptr;
    return ThumbnailDownloader::getSpriteFrameWithUrl(f.profileImageUrl);
}

// ---------------------------------------------------------------- pictures

void FriendTableDataSource::startThumbNailDownload(const Friend& f, int index) {
    // Rows are refilled each time they scroll into view; the entry kept under the user id stops a
    // second download while the first is running.
    if (downloads_.count(f.userId)) return;
    if (f.profileImageUrl.empty()) {
        Log::info("URL Length is zero ...");
        return;
    }
    auto downloader = ThumbnailDownloader::create();
    downloader->setDelegate(this, guard_);
    downloader->setUserIdAndUrlStr(f.userId, f.profileImageUrl, index);
    downloader->startDownload();
    downloads_[f.userId] = downloader;
}

void FriendTableDataSource::completionHandler(ThumbnailDownloader* downloader, int index) {
    // The map entry erased below may hold the last reference, and the downloader's texture is
    // still needed at the end.
    RefPtr<ThumbnailDownloader> keep(downloader);
    const std::string userId = downloader->getUserId();
    downloads_.erase(userId);
    // The list may have been reloaded in another order since: the picture follows the friend.
    Friend* owner = nullptr;
    // Stops at the first friend with the id. The index given at the start of the download serves
    // only the log line.
    for (std::size_t i = 0; friends_ && i < friends_->count() && !owner; ++i) {
        Friend* f = refCast<Friend>(friends_->objectAtIndex(i));
        if (f && f->userId == userId) owner = f;
    }
    if (!owner) {
        Log::info("ranking: the picture of user %s (row %d) came after the friend left the list", userId.c_str(), index);
        return;
    }
    // Without a texture the friend stays as it was, and since the entry in downloads_ is gone, the
    // next fill of the row tries again. A stored picture is found by knownPicture from then on.
    if (downloader->getTexture()) owner->picture = SpriteFrame::createWithTexture(downloader->getTexture());
}

// ---------------------------------------------------------------- buttons

void FriendTableDataSource::sendHeartAction(Ref* sender) {
    auto* item = dynamic_cast<Node*>(sender);
    // Undoes the shift made when the row was filled: tag 1 is row 0. Without a delegate the touch
    // does nothing.
    if (item && delegate_) delegate_->heartButtonAction(this, item->getTag() - 1);
}

void FriendTableDataSource::cellButtonAction(Ref* sender) {
    auto* item = dynamic_cast<Node*>(sender);
    if (!item) return;
    int index = item->getTag() - 1;
    RefPtr<Sprite> board = makeFriendInfoBoard(index);
    // A row that no longer has a friend gives no board and is not reported. The board is held here
    // only until the call returns, so a delegate that shows it must keep its own reference, as
    // adding it to a node does.
    if (board && delegate_) delegate_->cellButtonAction(this, index, board.get());
}
