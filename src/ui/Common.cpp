/*
 * Gathers the helpers that the screens share: coordinate conversion, random numbers, number and
 * date text, digests, sheet loading, animated sprites and button menus. One shared Common object
 * holds the window size, the scale derived from it and the random state; it is created on first
 * use from the director's window size, or replaced by resetShared. The conversions map a 320 by
 * 480 design frame to the window, differing in which edge they hold on to and whether they
 * stretch. Sprites and buttons are found by frame name, so the sheet that holds their pictures has
 * to be loaded before they are created.
 */
#include "ui/Common.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

#include "engine/action/Animate.h"
#include "engine/action/CallFunc.h"
#include "engine/action/MoveTo.h"
#include "engine/action/Repeat.h"
#include "engine/action/Sequence.h"
#include "engine/action/ActionInstant.h"
#include "engine/core/Dictionary.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Animation.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/MenuItemToggle.h"
#include "engine/scene/Sprite.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/core/String.h"
#include "engine/platform/Log.h"
#include "ui/MenuForScroll.h"
#include "ui/TouchDownMenu.h"

namespace {

Size engineWindowSize() { return Director::getInstance().getWinSize(); }

RefPtr<Animation> numberedAnimation(const std::string& name, int first, int n, float delay) {
    return Animation::createWithNumberedFrames(name, first, n, delay, "%s_%02d.png");
}

// Writes the high half of each byte first, so the byte 0x3F becomes "3F". The letters are upper
// case, which isSameMd5 relies on in its comparison.
std::string upperHex(const unsigned char* bytes, unsigned length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned i = 0; i < length; ++i) {
        hex.push_back(digits[bytes[i] >> 4]);
        hex.push_back(digits[bytes[i] & 0x0F]);
    }
    return hex;
}

// Local time stamp of the given time of day on a "%Y-%m-%d" date; 0 for a text that is not one.
long long dayStamp(const std::string& date, int hour, int minute, int second) {
    int year = 0, month = 0, day = 0;
    char rest = 0;
    // The extra %c catches trailing text: "2024-05-01" converts three fields and passes,
    // "2024-05-01x" converts four and is refused. The day is checked only against 31, so 30
    // February passes and mktime carries it over into March.
    if (std::sscanf(date.c_str(), "%d-%d-%d%c", &year, &month, &day, &rest) != 3 || month < 1 || month > 12 ||
        day < 1 || day > 31 || year < 1900) {
        Log::warning("Common: not a date \"%s\"", date.c_str());
        return 0;
    }
    std::tm tm{};
    // The tm structure counts years from 1900 and months from 0.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Zero tells mktime to read the time as standard time, also on dates when summer time applies.
    tm.tm_isdst = 0;
    return static_cast<long long>(std::mktime(&tm));
}

}  // namespace

// The smaller ratio wins, so the whole 640 by 960 frame fits in the window. A window of 1080 by
// 1920 gives min(1.6875, 2), so the scale is 1.6875 and some height is left over.
Common::Common(Size window)
    : screen_(window), scale_(std::min(window.width / 640.0f, window.height / 960.0f)) {}

std::unique_ptr<Common>& Common::instance() {
    // Holding a pointer rather than the object lets resetShared put a new one in its place.
    static std::unique_ptr<Common> shared;
    return shared;
}

Common& Common::sharedUtil() {
    auto& shared = instance();
    if (!shared) shared = std::make_unique<Common>(engineWindowSize());
    return *shared;
}

Common& Common::resetShared(Size window) {
    // The former object is destroyed here, so a reference kept from sharedUtil must not be used
    // afterwards. The random state starts over as well.
    instance() = std::make_unique<Common>(window);
    return *instance();
}

// ---------------------------------------------------------------- coordinates

Point Common::ccsp(float x, float y) const {
    // The design centre (160, 240) lands on the window's centre and a design point is 2 * scale_
    // long. In a 1080 by 1920 window, (0, 0) becomes (0, 150), because 240 * 3.375 = 810 is taken
    // from 960.
    return {screen_.width / 2 + (x - 160) * 2 * scale_, screen_.height / 2 + (y - 240) * 2 * scale_};
}

Point Common::cclp(float x, float y) const {
    // Centred across like ccsp, but y is measured from the window's bottom edge, so y 0 stays on
    // that edge however tall the window is.
    return {screen_.width / 2 + (x - 160) * 2 * scale_, y * 2 * scale_};
}

Point Common::cchp(float x, float y) const {
    // The counterpart of cclp for the top: y 480 is the window's top edge, and smaller values go
    // down from there.
    return {screen_.width / 2 + (x - 160) * 2 * scale_, screen_.height - (480 - y) * 2 * scale_};
}

Point Common::ccfp(float x, float y) const {
    // Each axis has its own factor, so a layout placed this way can stretch instead of keeping its
    // proportions.
    return {screen_.width / 2 + (x - 160) * 2 * horizontalFactor(),
            screen_.height / 2 + (y - 240) * 2 * verticalFactor()};
}

// Undoes the scaling of ccss only. The centring offset that ccsp adds is not taken off, so this is
// not the inverse of ccsp.
Point Common::cctp(float x, float y) const { return {x / (2 * scale_), y / (2 * scale_)}; }

Point Common::ccop(float x, float y) const { return {x / scale_, y / scale_}; }

Size Common::ccss(float w, float h) const { return {w * 2 * scale_, h * 2 * scale_}; }

Rect Common::ccsr(float x, float y, float w, float h) const { return {ccsp(x, y), ccss(w, h)}; }

// ---------------------------------------------------------------- random

void Common::srand(std::uint32_t seed) { sharedUtil().randomState_ = seed; }

int Common::rand() {
    // A linear congruential step; the result drops the low 16 bits and keeps the next 15, so it
    // lies in 0 to 32767. The same seed gives the same sequence: after srand(1) the first value is
    // 16838.
    auto& state = sharedUtil().randomState_;
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state / 65536u) % 32768u);
}

// ---------------------------------------------------------------- text

std::string Common::formatedString(long long n) {
    // Scores and money are never negative; a negative value keeps its sign in front.
    if (n < 0) {
        // Negating in unsigned arithmetic avoids the overflow that -n would cause for the smallest
        // long long. That one value has a magnitude too large for long long, so it is written
        // below without separators.
        unsigned long long magnitude = 0ull - static_cast<unsigned long long>(n);
        if (magnitude <= static_cast<unsigned long long>(LLONG_MAX))
            return "-" + formatedString(static_cast<long long>(magnitude));
        return "-" + std::to_string(magnitude);
    }
    // Groups of three digits, lowest first: 1234005 gives 5, 234, 1. The loop body runs at least
    // once, so 0 yields one group and the text "0".
    std::vector<int> groups;
    do {
        groups.push_back(static_cast<int>(n % 1000));
        n /= 1000;
    } while (n > 0);
    std::string text = std::to_string(groups.back());
    char group[8];
    // Starts after the leading group, which is already written without padding; the others are
    // padded to three digits, so the example ends as "1,234,005".
    for (auto it = groups.rbegin() + 1; it != groups.rend(); ++it) {
        std::snprintf(group, sizeof group, ",%03d", *it);
        text += group;
    }
    return text;
}

// A null String counts as 0.
std::string Common::formatedString(const String* value) { return formatedString(value ? value->intValue() : 0); }

std::string Common::getExtension(const std::string& name) {
    auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::size_t Common::offsetOfLastUTF8Char(const std::string& text) {
    std::size_t offset = text.size();
    // Steps back over continuation bytes (0x80 to 0xBF) to the byte that begins the last
    // character. For "a" followed by a three-byte character the size is 4 and the result is 1, so
    // cutting there leaves "a". Empty text gives 0.
    while (offset > 0) {
        --offset;
        auto byte = static_cast<unsigned char>(text[offset]);
        if (byte < 0x80 || byte > 0xBF) break;
    }
    return offset;
}

// ---------------------------------------------------------------- digests and dates

std::string Common::md5(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (!EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr)) {
        Log::error("Common: MD5 is not available");
        return {};
    }
    return upperHex(digest, length);
}

// Compares with the upper-case digits of upperHex, so hex must be upper case to match. A file that
// cannot be opened or read counts as different.
bool Common::isSameMd5(const std::string& file, const std::string& hex) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::warning("Common: cannot read \"%s\" for its digest", file.c_str());
        return false;
    }
    // The deleter frees the context on every return path below.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || !EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr)) return false;
    char block[1024];
    // The last, short read fails but still delivers bytes, hence the gcount test: a file of 1500
    // bytes is hashed as 1024 and then 476.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        EVP_DigestUpdate(context.get(), block, static_cast<std::size_t>(in.gcount()));
        if (in.eof()) break;
    }
    // After a read error the digest would cover only part of the file, so it is not compared.
    if (in.bad()) {
        Log::warning("Common: read error in \"%s\"", file.c_str());
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (!EVP_DigestFinal_ex(context.get(), digest, &length)) return false;
    return upperHex(digest, length) == hex;
}

long long Common::getStartDateTimeStamp(const std::string& date) { return dayStamp(date, 0, 0, 0); }

// The last second of the day, so a period given by two dates includes its final day. A text that
// is not a date gives 0 here and in getStartDateTimeStamp.
long long Common::getEndDateTimeStamp(const std::string& date) { return dayStamp(date, 23, 59, 59); }

// ---------------------------------------------------------------- others

bool Common::isDictionary(const Ref* object) { return refCast<Dictionary>(object) != nullptr; }

// A whole object is a debug line: it may be the player's own profile.
void Common::logObject(const std::string& label, Ref* object) {
    // Returns before the object is turned into JSON, which would be wasted work when debug output
    // is off.
    if (!Log::enabled(LogLevel::Debug)) return;
    auto wrapper = Dictionary::create();
    if (object) wrapper->setObject(object, "dic");
    Log::debug("%s:%s", label.c_str(), JsonDictionaryConverter::toJson(wrapper.get()).c_str());
}

std::string Common::frameName(const std::string& name, int number) {
    // Uses the same pattern as numberedAnimation, so frameName("coin", 3) is "coin_03.png" and
    // names the picture that an animation shows as number 3.
    return Animation::numberedFrameName("%s_%02d.png", name, number);
}

// ---------------------------------------------------------------- pictures

bool Common::loadImage(const std::string& sheet) { return loadImage(sheet, nullptr); }

std::string Common::sheetPath(const std::string& sheet) {
    // The name is joined to the writable path below, so one that is not confined is refused; the
    // empty result is what hasSheet and loadImage test for.
    if (!FileUtils::isConfinedName(sheet)) return {};
    std::string kept = FileUtils::getInstance().getWritablePath() + "assets/" + sheet;
    // A copy under the writable "assets/" folder takes precedence over the sheet of the same name
    // found by the normal search.
    return FileUtils::isFileExist(kept) ? kept : sheet;
}

bool Common::hasSheet(const std::string& sheet) {
    const std::string path = sheetPath(sheet);
    return !path.empty() && !FileUtils::getInstance().fullPathForFilename(path).empty();
}

bool Common::loadImage(const std::string& sheet, Node* holder) {
    const std::string path = sheetPath(sheet);
    if (path.empty()) {
        Log::warning("Common: sheet name \"%s\" refused", sheet.c_str());
        return false;
    }
    // With a holder the sheet is loaded through that node; without one it goes straight into the
    // shared frame cache.
    return holder ? holder->holdSpriteSheet(path) : SpriteFrameCache::getInstance().addSpriteFramesWithFile(path);
}

RefPtr<Animate> Common::createAnimate(const std::string& name, int n, float delay) {
    return Animate::create(numberedAnimation(name, 1, n, delay));
}

RefPtr<Sprite> Common::spriteAt(const std::string& frameName, Point position) {
    auto sprite = Sprite::createWithSpriteFrameName(frameName);
    sprite->setPosition(position);
    return sprite;
}

RefPtr<Sprite> Common::createAnimateSprite(const std::string& name, int n, float delay) {
    auto sprite = Sprite::createWithSpriteFrameName(frameName(name, 1));
    auto animation = numberedAnimation(name, 1, n, delay);
    animation->setLoops(0);
    sprite->runAction(Animate::create(animation));
    return sprite;
}

RefPtr<Sprite> Common::createSingleAnimateSprite(const std::string& name, int n, float delay) {
    auto sprite = Sprite::createWithSpriteFrameName(frameName(name, 1));
    sprite->runAction(createAnimate(name, n, delay));
    return sprite;
}

RefPtr<Sprite> Common::createSingleAnimateSpriteWithRemove(const std::string& name, int n, float delay) {
    auto sprite = Sprite::createWithSpriteFrameName(frameName(name, 1));
    // The sprite takes itself off its parent after the last frame, so a caller must not rely on a
    // plain pointer to it once the animation has run.
    sprite->runAction(Sequence::create(createAnimate(name, n, delay), CallFuncN::create(&Common::removeSpriteObject)));
    return sprite;
}

RefPtr<Sprite> Common::createAnimateAndSpriteWithStartNo(const std::string& name, int n, float delay, int start) {
    // start counts from 0 and frame names from 1, so start 4 begins with frame 05.
    auto sprite = Sprite::createWithSpriteFrameName(frameName(name, start + 1));
    // The animation is not started; it waits in the sprite's user object for the caller to run, so
    // that slot must not be used for something else before then.
    sprite->setUserObject(Animate::create(numberedAnimation(name, start + 1, n, delay)));
    return sprite;
}

RefPtr<Sprite> Common::createAnimateAndSprite(const std::string& name, int n, float delay) {
    return createAnimateAndSpriteWithStartNo(name, n, delay, 0);
}

void Common::makeCloud(Node* layer, int z) const {
    if (!layer) return;
    loadImage("sky.plist", layer);
    const float w = screen_.width;
    const Vec2 cloudScale(2 * horizontalFactor(), 2 * verticalFactor());
    auto cloud = [&](Vec2 start) {
        auto sprite = Sprite::createWithSpriteFrameName("clouds.png");
        sprite->setScaleX(cloudScale.x);
        sprite->setScaleY(cloudScale.y);
        sprite->setAnchorPoint({0, 0});
        sprite->setPosition(start);
        layer->addChild(sprite, z);
        return sprite;
    };
    // Two copies move left one window width apart, each in a ten-second cycle. This one leaves the
    // window in 5 seconds, jumps to the right edge and comes back in; the copy below starts there
    // and makes its jump at the end. At 7.5 seconds they stand at w/2 and -w/2. Changing one
    // duration or the place of a jump breaks the spacing.
    cloud({0, 0})->runAction(RepeatForever::create(
        Sequence::create(MoveTo::create(5, {-w, 0}), Place::create({w, 0}), MoveTo::create(5, {0, 0}))));
    cloud({w, 0})->runAction(RepeatForever::create(
        Sequence::create(MoveTo::create(5, {0, 0}), MoveTo::create(5, {-w, 0}), Place::create({w, 0}))));
    auto background = Sprite::createWithSpriteFrameName("background.png");
    background->setScaleX(horizontalFactor());
    background->setScaleY(verticalFactor());
    background->setAnchorPoint({0, 0});
    background->setPosition({0, 0});
    layer->addChild(background, z);
}

void Common::removeSpriteObject(Node* sprite) {
    if (sprite) sprite->removeFromParent();
}

// Gives the lock menus a callback that does nothing, so pressing the veil has no effect.
void Common::nullAction(Ref*) {}

// ---------------------------------------------------------------- menus

namespace {

RefPtr<MenuItemSprite> buttonItem(const std::string& normal, const std::string& pressed) {
    return MenuItemSprite::create(Sprite::createWithSpriteFrameName(normal), Sprite::createWithSpriteFrameName(pressed));
}

RefPtr<Menu> menuWithItem(RefPtr<Menu> menu, RefPtr<MenuItem> item, Point position, int tag, float scale) {
    // Tag and scale go on the item and the position on the menu. The menu gets no tag here, so a
    // caller that wants to find it later gives one in addChild.
    item->setTag(tag);
    item->setScale(scale);
    menu->addChild(item, 0);
    menu->setAnchorPoint({0.5f, 0.5f});
    menu->setPosition(position);
    return menu;
}

RefPtr<Menu> menuWithItem(RefPtr<MenuItem> item, Point position, int tag, float scale) {
    return menuWithItem(Menu::create(), std::move(item), position, tag, scale);
}

RefPtr<MenuItem> buttonItem(const std::string& name, Ref* target, SEL_MenuHandler method) {
    auto item = buttonItem(Common::frameName(name, 1), Common::frameName(name, 2));
    item->setTarget(target, method);
    return item;
}

}  // namespace

RefPtr<Menu> Common::createSingleItemMenu(const std::string& name, Ref* target, SEL_MenuHandler method,
                                          Point position, int tag, float scale) {
    return menuWithItem(buttonItem(name, target, method), position, tag, scale);
}

RefPtr<Menu> Common::createSingleItemMenuForScroll(const std::string& name, Ref* target, SEL_MenuHandler method,
                                                   Point position, int tag, float scale) {
    // Differs from createSingleItemMenu only in the menu class, as does the touch-down variant;
    // item, tag and position are set up alike.
    return menuWithItem(MenuForScroll::create(), buttonItem(name, target, method), position, tag, scale);
}

RefPtr<Menu> Common::createSingleItemTDMenu(const std::string& name, Ref* target, SEL_MenuHandler method,
                                            Point position, int tag, float scale) {
    return menuWithItem(TouchDownMenu::create(), buttonItem(name, target, method), position, tag, scale);
}

RefPtr<Menu> Common::createSingleToggleItemMent(const std::string& name, Ref* target, SEL_MenuHandler method,
                                                Point position, int tag, float scale, bool selected) {
    // The two states are mirror images: state 0 shows picture 01 and 02 while pressed, state 1
    // shows 02 and 01 while pressed. The inner items have no callback; the target is set on the
    // toggle itself.
    auto toggle = MenuItemToggle::create(MenuItem::Callback{}, buttonItem(frameName(name, 1), frameName(name, 2)),
                                         buttonItem(frameName(name, 2), frameName(name, 1)));
    toggle->setTarget(target, method);
    toggle->setSelectedIndex(selected ? 1 : 0);
    return menuWithItem(toggle, position, tag, scale);
}

RefPtr<Menu> Common::lockMenuWithCallback(const std::string& name, float k, MenuItem::Callback callback) const {
    auto normal = Sprite::createWithSpriteFrameName(name + ".png");
    auto pressed = Sprite::createWithSpriteFrameName(name + ".png");
    normal->setBlendFunc(kVeilBlend);
    pressed->setBlendFunc(kVeilBlend);
    auto item = MenuItemSprite::create(normal, pressed, std::move(callback));
    // Dividing by k cancels the scale of a parent scaled by k. With k and the factor both 1.6875
    // the item's scale is 4, and under that parent it is 6.75 again, the same as with k 1 in an
    // unscaled parent.
    item->setScaleX(4 * horizontalFactor() / k);
    item->setScaleY(4 * verticalFactor() / k);
    auto menu = Menu::create(item);
    menu->setAnchorPoint({0.5f, 0.5f});
    menu->setPosition(ccnp(160, 240));
    return menu;
}

RefPtr<Menu> Common::lockMenu(const std::string& name) const {
    auto menu = lockMenuWithCallback(name, 1, &Common::nullAction);
    // Replaces the node-unit position set by lockMenuWithCallback with window coordinates, to go
    // with k 1; lockMenuN keeps the node units and passes scale_.
    menu->setPosition(ccsp(160, 240));
    return menu;
}

RefPtr<Menu> Common::lockMenuN(const std::string& name) const {
    return lockMenuWithCallback(name, scale_, &Common::nullAction);
}
