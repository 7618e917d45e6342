#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/scene/MenuItem.h"

class Animate;
class Menu;
class Node;
class Sprite;
class String;

// The game's shared helper: screen metrics of the 320 x 480 design frame (art drawn for
// 640 x 960, node units two per design point inside a node scaled by the screen scale),
// number formatting, digests, date stamps and the board's seeded random generator.
class Common {
public:
    // Metrics of a window of the given size in points.
    explicit Common(Size window);

    // The one instance, created on first use from the engine's window size.
    static Common& sharedUtil();
    // Replaces the instance with one measured for `window` (start-up, window changes, tests).
    // The random state starts over.
    static Common& resetShared(Size window);

    // The veils' blend: the picture multiplies what lies below, darkening or tinting it.
    static constexpr BlendFunc kVeilBlend{BlendFunc::DstColor, BlendFunc::OneMinusSrcAlpha};

    // --- screen metrics ---
    Size screenSize() const { return screen_; }
    Size halfSize() const { return {screen_.width / 2, screen_.height / 2}; }
    Point centerPoint() const { return {screen_.width / 2, screen_.height / 2}; }
    float horizontalFactor() const { return screen_.width / 640.0f; }
    float verticalFactor() const { return screen_.height / 960.0f; }
    // The screen scale s: the design frame fitted into the window.
    float screenScale() const { return scale_; }
    float pointFactor() const { return 2 * scale_; }

    // --- coordinate conversions (design points in) ---
    Point ccsp(float x, float y) const;   // centred design frame
    Point ccspZero() const { return ccsp(0, 0); }
    Point cclp(float x, float y) const;   // centred horizontally, y from the bottom edge
    Point cchp(float x, float y) const;   // centred horizontally, y from the top edge
    Point ccfp(float x, float y) const;   // stretched to fill the window
    static Point ccnp(float x, float y) { return {2 * x, 2 * y}; }
    static Point rccnp(float x, float y) { return {x / 2, y / 2}; }
    Point cctp(float x, float y) const;   // window points back to design points
    Point ccop(float x, float y) const;
    Size ccss(float w, float h) const;
    Rect ccsr(float x, float y, float w, float h) const;
    static Rect ccnr(float x, float y, float w, float h) { return {2 * x, 2 * y, 2 * w, 2 * h}; }

    // --- the board's generator ---
    static void srand(std::uint32_t seed);
    // Next value 0..32767.
    static int rand();

    // --- text and numbers ---
    static std::string strCat(const std::string& a, const std::string& b) { return a + b; }
    // Decimal with a comma before every group of three digits: 1234567 -> "1,234,567".
    static std::string formatedString(long long n);
    // The same for a string's integer value; an absent string gives "0".
    static std::string formatedString(const String* value);
    // Text after the last '.', or "" when there is none.
    static std::string getExtension(const std::string& name);
    // Byte offset where the text's last UTF-8 character starts (0 for an empty text).
    static std::size_t offsetOfLastUTF8Char(const std::string& text);

    // --- digests and dates ---
    // RFC 1321 digest of the bytes, 32 upper-case hexadecimal digits.
    static std::string md5(const std::string& text);
    // True when the upper-case hex MD5 of the whole file equals `hex` exactly.
    static bool isSameMd5(const std::string& file, const std::string& hex);
    // "%Y-%m-%d" to the local time stamp of 00:00:00 / 23:59:59 of that day (daylight saving
    // off). A text that is not such a date logs and gives 0.
    static long long getStartDateTimeStamp(const std::string& date);
    static long long getEndDateTimeStamp(const std::string& date);

    // --- pictures and animations ("%s_%02d.png" frames numbered from 1) ---
    // Adds the sprite frames of a sheet kept by the asset update (writable "assets/" folder),
    // or, before any update, the one found along the search paths.
    static bool loadImage(const std::string& sheet);
    // The same, held by the node while it is on the stage (see Node::holdSpriteSheet): the sheet
    // leaves memory when no node on the stage holds it, and is read again when one comes back.
    static bool loadImage(const std::string& sheet, Node* holder);
    // True when that sheet is there to load (kept by the asset update or along the search paths).
    static bool hasSheet(const std::string& sheet);
    static RefPtr<Animate> createAnimate(const std::string& name, int n, float delay);
    // A sprite showing frame 1 that plays the animation forever / once / once and then leaves.
    // The named frame placed at a point: the usual first step of building a screen.
    static RefPtr<Sprite> spriteAt(const std::string& frameName, Point position);
    static RefPtr<Sprite> createAnimateSprite(const std::string& name, int n, float delay);
    static RefPtr<Sprite> createSingleAnimateSprite(const std::string& name, int n, float delay);
    static RefPtr<Sprite> createSingleAnimateSpriteWithRemove(const std::string& name, int n, float delay);
    // A sprite showing frame start + 1 that carries, as its user object, the animation over frames
    // start + 1 .. start + n, not yet started.
    static RefPtr<Sprite> createAnimateAndSpriteWithStartNo(const std::string& name, int n, float delay, int start);
    static RefPtr<Sprite> createAnimateAndSprite(const std::string& name, int n, float delay);
    // The scrolling sky and the background picture, added to the layer with z.
    // Holds the sky's sheet on the layer while the layer is on the stage.
    void makeCloud(Node* layer, int z) const;
    // Call-back targets of actions and menus.
    static void removeSpriteObject(Node* sprite);
    static void nullAction(Ref* sender);

    // --- menus: one item with "%s_01.png" (normal) and "%s_02.png" (pressed), in a menu at
    // `position`; the item carries the tag and scale and calls target's method with itself ---
    static RefPtr<Menu> createSingleItemMenu(const std::string& name, Ref* target, SEL_MenuHandler method,
                                             Point position, int tag, float scale);
    // The same button in a list row (a MenuForScroll: gives way to scrolling), and as a button
    // that fires on touch-down (a TouchDownMenu).
    static RefPtr<Menu> createSingleItemMenuForScroll(const std::string& name, Ref* target, SEL_MenuHandler method,
                                                      Point position, int tag, float scale);
    static RefPtr<Menu> createSingleItemTDMenu(const std::string& name, Ref* target, SEL_MenuHandler method,
                                               Point position, int tag, float scale);
    // A two-state toggle: state 0 shows "%s_01.png", state 1 "%s_02.png" (pressed pictures the
    // other way round); it starts in state 1 when selected.
    static RefPtr<Menu> createSingleToggleItemMent(const std::string& name, Ref* target, SEL_MenuHandler method,
                                                   Point position, int tag, float scale, bool selected);
    // Full-screen menus that swallow every touch, making what lies below unreachable; "%s.png"
    // darkens or tints what lies below.
    RefPtr<Menu> lockMenu(const std::string& name) const;
    // For use inside a node scaled by k; pressing it calls the callback.
    RefPtr<Menu> lockMenuWithCallback(const std::string& name, float k, MenuItem::Callback callback) const;
    RefPtr<Menu> lockMenuN(const std::string& name) const;

    // --- others ---
    static bool isDictionary(const Ref* object);
    // Logs "label:{json of {"dic": object}}" as a debug line.
    static void logObject(const std::string& label, Ref* object);
    static std::string frameName(const std::string& name, int number);

private:
    // Where a sheet is read from: the asset update's copy, else the name along the search paths;
    // empty for a name that is not confined to them.
    static std::string sheetPath(const std::string& sheet);

    Size screen_;
    float scale_ = 1;
    std::uint32_t randomState_ = 0;

    static std::unique_ptr<Common>& instance();
};
