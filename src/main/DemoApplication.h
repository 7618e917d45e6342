#pragma once

#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/director/Application.h"

class Scene;

// Where the demo scene puts things, as fractions of the window so any --window size works.
// The screenshot test reads the same layout.
struct DemoLayout {
    static constexpr Color3B kBackground{24, 32, 64};
    static constexpr Color3B kClipped{230, 40, 200};
    static constexpr Color3B kButton{250, 200, 40};
    static constexpr Color3B kButtonPressed{200, 120, 20};

    struct SpriteSpot {
        Vec2 centre;
        Color3B color;
    };

    explicit DemoLayout(Size window = {640, 960});

    Size window;
    Vec2 background;                   // a spot nothing covers
    std::vector<SpriteSpot> sprites;   // still sprites; the first one also spins (its centre stays put)
    Vec2 mover;                        // start of the sprite that moves back and forth
    Size spriteSize;
    Vec2 englishCentre, koreanCentre;
    float fontSize;
    Rect englishLabel, koreanLabel;    // boxes inside the texts
    Rect clip;                         // the clipping window
    Size clippedSize;                  // the sprite inside it, wider than the clip
    Vec2 button;
    Size buttonSize;
    float piecesY;                     // the row of the game's pieces, when the art is built
    float pieceScale;
};

// Until the game's screens exist the program shows this scene built from the engine: sprites,
// an English and a Korean label, a menu button, running actions and a clipped node.
class DemoApplication : public Application {
public:
    static constexpr const char* kMusic = "sound/menu_bgm.mp3";
    // The demo scene for a window of the given size.
    static RefPtr<Scene> createScene(Size window);

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
