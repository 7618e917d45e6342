/*
 * Builds a scene from engine parts and runs it. DemoLayout turns the window size into positions
 * and sizes once; makeDemoScene places generated boxes, labels, a clipped node and a button there
 * and starts their actions. Launching sets the frame rate, starts the music and gives the scene to
 * the director, while createScene builds the same scene without running it. Going to the
 * background pauses the director and the music together, and coming back resumes both.
 */
#include "main/DemoApplication.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/action/MoveTo.h"
#include "engine/action/ScaleTo.h"
#include "engine/action/Repeat.h"
#include "engine/action/RotateTo.h"
#include "engine/action/Sequence.h"
#include "engine/audio/AudioEngine.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/ClippingRectNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace {

constexpr const char* kClick = "sound/click.mp3";
constexpr const char* kFont = "zumblo.ttf";
constexpr int kPulseTag = 7;
constexpr const char* kSheet = "play.plist";
constexpr const char* kPieces[] = {"red.png", "yellow.png", "green.png", "blue.png", "purple.png"};

// A rounded rectangle of one colour with soft (straight-alpha) edges, inside a transparent pixel
// all round, so a turned or scaled box is smoothed by the texture filter at its sides too.
RefPtr<Texture2D> roundedTexture(Size size, Color3B color) {
    // Fractions are cut off and each side is at least one pixel, so a very small window still
    // gives a texture with something in it. A side of 57.6 becomes 57.
    int w = std::max(1, static_cast<int>(size.width)), h = std::max(1, static_cast<int>(size.height));
    float radius = std::min(w, h) * 0.2f;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // (cx, cy) is the point nearest to the pixel's centre in an inner rectangle, set in by
            // the radius and the one-pixel border. The distance to it minus the radius is negative
            // inside the shape and positive outside, for straight sides and corners alike.
            float cx = std::clamp(x + 0.5f, 1 + radius, w - 1 - radius), cy = std::clamp(y + 0.5f, 1 + radius, h - 1 - radius);
            float outside = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius;
            // Opacity falls from 1 to 0 across one pixel at the outline. In a 96x96 box the radius
            // is 19.2 and the inner rectangle starts at 20.2: halfway up the left side, pixel 0
            // lies 0.5 outside and gets 0, while pixel 1 lies 0.5 inside and gets 1.
            float alpha = std::clamp(0.5f - outside, 0.0f, 1.0f);
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            // The full colour is stored in transparent pixels too, so filtering across the edge
            // fades only the alpha and does not darken the colour.
            p[0] = color.r;
            p[1] = color.g;
            p[2] = color.b;
            p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
        }
    }
    return Texture2D::createWithPixels(w, h, std::move(pixels), false, "demo");
}

// The back key (Escape) leaves the demo.
class DemoBackKeyLayer : public Layer {
public:
    DemoBackKeyLayer() { setKeypadEnabled(true); }
    void keyBackClicked() override {
        Log::info("demo: back key, quitting");
        Director::getInstance().end();
    }
};

RefPtr<Sprite> box(Size size, Color3B color, Vec2 position) {
    auto sprite = Sprite::createWithTexture(roundedTexture(size, color));
    sprite->setPosition(position);
    return sprite;
}

RefPtr<Scene> makeDemoScene(const DemoLayout& layout) {
    auto scene = Scene::create();
    const Color3B bg = DemoLayout::kBackground;
    // The negative order puts the background behind everything added below.
    scene->addChild(LayerColor::create({bg.r, bg.g, bg.b, 255}), -1);
    scene->addChild(makeRef<DemoBackKeyLayer>());

    for (const DemoLayout::SpriteSpot& spot : layout.sprites) {
        auto sprite = box(layout.spriteSize, spot.color, spot.centre);
        // Comparing addresses finds the first spot, which works only because the loop goes by
        // reference; a copied spot would never match. It makes one turn in four seconds.
        if (&spot == &layout.sprites.front()) sprite->runAction(RepeatForever::create(RotateBy::create(4, 360)));
        scene->addChild(sprite);
    }

    auto mover = box(layout.spriteSize * 0.6f, {70, 140, 255}, layout.mover);
    Vec2 travel(layout.window.width * 0.6f, 0);
    // Both moves are relative and of equal length, so the loop does not drift. In a 640-point
    // window the box goes from x 128 to 512 and back.
    mover->runAction(RepeatForever::create(Sequence::create(MoveBy::create(2, travel), MoveBy::create(2, travel * -1))));
    scene->addChild(mover);

    auto clip = ClippingRectNode::create(Rect({0, 0}, layout.clip.size));
    clip->setContentSize(layout.clip.size);
    clip->setPosition(layout.clip.origin);
    // The position is relative to the clip node. At 640x960 the box is 512 wide in a 256-wide
    // clip, so it reaches 128 past each side; the swing of 25.6 never uncovers an edge.
    auto clipped = box(layout.clippedSize, DemoLayout::kClipped, {layout.clip.size.width / 2, layout.clip.size.height / 2});
    clipped->runAction(RepeatForever::create(Sequence::create(MoveBy::create(1.5f, {layout.clip.size.width * 0.1f, 0}),
                                                              MoveBy::create(1.5f, {-layout.clip.size.width * 0.1f, 0}))));
    clip->addChild(clipped);
    scene->addChild(clip);

    // With the generated art built, a row of the game's own pieces (premultiplied sheet pictures).
    SpriteFrameCache& frames = SpriteFrameCache::getInstance();
    // The path is looked up first, so without the sheet no load is tried and the row is simply
    // left out.
    if (!FileUtils::getInstance().fullPathForFilename(kSheet).empty() && frames.addSpriteFramesWithFile(kSheet)) {
        // Five pieces make six equal gaps: at 640 wide the step is about 106.7 and the last centre
        // is at about 533.3.
        float step = layout.window.width / (std::size(kPieces) + 1);
        for (std::size_t i = 0; i < std::size(kPieces); ++i) {
            // A missing frame leaves its place empty; the others stay put because each position
            // depends on i alone.
            if (!frames.hasSpriteFrame(kPieces[i])) continue;
            auto piece = Sprite::createWithSpriteFrameName(kPieces[i]);
            piece->setScale(layout.pieceScale);
            piece->setPosition({step * (i + 1), layout.piecesY});
            scene->addChild(piece);
        }
    }

    auto english = Label::create("Zumblo engine demo", kFont, layout.fontSize);
    english->setPosition(layout.englishCentre);
    english->enableShadow({2, -2}, 0.6f);
    scene->addChild(english);
    auto korean = Label::create("줌블로 엔진 데모", kFont, layout.fontSize);
    korean->setPosition(layout.koreanCentre);
    korean->setColor({255, 240, 200});
    scene->addChild(korean);

    // The button pulses the middle sprite and clicks.
    Node* pulsed = scene->getChildren().size() > 2 ? scene->getChildren()[2].get() : nullptr;
    // pulsed was picked by its index among the scene's children, so adding or moving an addChild
    // call above can change which node pulses. The callback holds it as a plain pointer and does
    // not own it, so the node must stay in the scene as long as the button can be pressed.
    auto item = MenuItemSprite::create(box(layout.buttonSize, DemoLayout::kButton, {}),
                                       box(layout.buttonSize, DemoLayout::kButtonPressed, {}), [pulsed](Ref*) {
                                           Log::info("demo: button pressed");
                                           AudioEngine::getInstance().playEffect(kClick);
                                           if (!pulsed) return;
                                           // A press during a pulse ends the old one and returns
                                           // to scale 1, so presses do not pile up. Stopping by
                                           // tag leaves other actions on the node, such as a spin,
                                           // running.
                                           pulsed->stopActionByTag(kPulseTag);
                                           pulsed->setScale(1);
                                           auto pulse = Sequence::create(ScaleTo::create(0.1f, 1.3f), ScaleTo::create(0.2f, 1));
                                           pulse->setTag(kPulseTag);
                                           pulsed->runAction(pulse);
                                       });
    auto caption = Label::create("Press / 누르기", kFont, layout.fontSize * 0.6f);
    caption->setColor({40, 30, 10});
    // As a child of the item, the caption is placed in the button's own coordinates, so half the
    // button's size centres it.
    caption->setPosition({layout.buttonSize.width / 2, layout.buttonSize.height / 2});
    item->addChild(caption, 1);
    item->setPosition(layout.button);
    auto menu = Menu::create(item);
    // With the menu at the origin, the item's position means the same as the layout's scene
    // coordinates.
    menu->setPosition({0, 0});
    scene->addChild(menu);
    return scene;
}

} // namespace

DemoLayout::DemoLayout(Size w) : window(w) {
    auto at = [&](float fx, float fy) { return Vec2(w.width * fx, w.height * fy); };
    background = at(0.04f, 0.04f);
    // Both sides come from the width, so the boxes stay square in a window of any shape.
    spriteSize = Size(w.width * 0.15f, w.width * 0.15f);
    sprites = {{at(0.25f, 0.72f), {220, 60, 60}}, {at(0.5f, 0.72f), {250, 150, 40}}, {at(0.75f, 0.72f), {60, 200, 90}}};
    mover = at(0.2f, 0.56f);
    // The lower limit takes over below a width of 200; at 640 the size is 38.4.
    fontSize = std::max(12.0f, w.width * 0.06f);
    englishCentre = at(0.5f, 0.9f);
    koreanCentre = at(0.5f, 0.83f);
    Size textBox(w.width * 0.2f, fontSize * 0.45f);
    // A Rect starts at its corner, so half the box is subtracted: at 640 wide the box is 128 wide
    // and runs from x 256 to 384.
    englishLabel = Rect(englishCentre - Vec2(textBox.width / 2, textBox.height / 2), textBox);
    koreanLabel = Rect(koreanCentre - Vec2(textBox.width / 2, textBox.height / 2), textBox);
    clip = Rect(at(0.3f, 0.34f), Size(w.width * 0.4f, w.height * 0.08f));
    clippedSize = Size(w.width * 0.8f, w.height * 0.12f);
    button = at(0.5f, 0.16f);
    piecesY = w.height * 0.265f;
    // Follows the height alone: 0.6 at 960 points, 0.3 at 480.
    pieceScale = w.height / 960 * 0.6f;
    buttonSize = Size(w.width * 0.36f, w.height * 0.07f);
}

RefPtr<Scene> DemoApplication::createScene(Size window) { return makeDemoScene(DemoLayout(window)); }

bool DemoApplication::applicationDidFinishLaunching() {
    Director& director = Director::getInstance();
    director.setAnimationInterval(1.0 / 60);
    AudioEngine::getInstance().preloadEffect(kClick);
    AudioEngine::getInstance().playBackgroundMusic(1, kMusic, true);
    director.runWithScene(createScene(director.getWinSize()));
    Log::info("demo scene running (the game's screens are not in this build yet)");
    return true;
}

void DemoApplication::applicationDidEnterBackground() {
    Director::getInstance().pause();
    // Takes the same number that playBackgroundMusic was given; it must match there, here and in
    // the resume below.
    AudioEngine::getInstance().pauseBackgroundMusic(1);
}

void DemoApplication::applicationWillEnterForeground() {
    Director::getInstance().resume();
    AudioEngine::getInstance().resumeBackgroundMusic(1);
}
