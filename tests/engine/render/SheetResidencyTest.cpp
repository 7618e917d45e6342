// Sheets held by the nodes on the stage: a screen that leaves lets its textures go, one that comes
// back reads them again and draws as before; what still shows a let-go texture draws the
// placeholder.
#include "engine/platform/Log.h"
#include "engine/render/SheetFixture.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "support/EngineHarness.h"

using namespace fixtures;

namespace {

class SheetResidencyTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        // Two screens' sheets that share the picture "shared.png", as the game's sheets do.
        writeText("home.plist", sheetPlist({{"home.png", "{{0,0},{4,3}}"}, {"shared.png", "{{4,0},{4,3}}"}}, ""));
        write("home.pvr.ccz", ccz(pvr(8, 6, patternPixels(8, 6))));
        writeText("play.plist", sheetPlist({{"play.png", "{{0,0},{2,2}}"}, {"shared.png", "{{2,0},{4,3}}"}}, ""));
        write("play.pvr.ccz", ccz(pvr(6, 4, patternPixels(6, 4))));
    }

    // A screen holding its sheet and showing two of its frames.
    static RefPtr<Scene> screen(const std::string& sheet, const std::string& frame) {
        auto scene = Scene::create();
        auto layer = Layer::create();
        EXPECT_TRUE(layer->holdSpriteSheet(sheet));
        for (const std::string& name : {frame, std::string("shared.png")}) {
            auto sprite = Sprite::createWithSpriteFrameName(name);
            sprite->setPosition({100, 100});
            layer->addChild(sprite);
        }
        scene->addChild(layer);
        return scene;
    }

    // What a frame draws, as a test can compare it: each command's texture and first corner.
    struct Drawn {
        const Texture2D* texture;
        Vec2 corner, uv;
        bool operator==(const Drawn&) const = default;
    };
    std::vector<Drawn> drawn() const {
        std::vector<Drawn> out;
        for (const DrawCommand& c : engine.drawList().commands())
            if (c.kind == DrawKind::Triangles) out.push_back({c.texture.get(), c.vertices[0].position, c.vertices[0].texCoord});
        return out;
    }
    Texture2D* texture(const std::string& file) { return TextureCache::getInstance().textureForKey(file).get(); }

    EngineHarness engine;
};

TEST_F(SheetResidencyTest, AScreenLeftAndEnteredAgainDrawsTheSameAndItsSheetIsOutOfMemoryMeanwhile) {
    auto home = engine.runScene(screen("home.plist", "home.png"));
    std::vector<Drawn> before = drawn();
    ASSERT_EQ(before.size(), 2u);
    Texture2D* homeTexture = texture("home.pvr.ccz");
    ASSERT_TRUE(homeTexture);

    engine.director().pushScene(screen("play.plist", "play.png"));
    engine.step();
    EXPECT_FALSE(homeTexture->isResident());
    EXPECT_FALSE(homeTexture->pixelsInMemory());
    EXPECT_TRUE(texture("play.pvr.ccz")->isResident());
    // The shared picture of the screen on the stage comes from its own sheet.
    EXPECT_EQ(SpriteFrameCache::getInstance().spriteFrameByName("shared.png")->texture().get(), texture("play.pvr.ccz"));

    LogCapture log;
    engine.director().popScene();
    engine.step();
    EXPECT_TRUE(homeTexture->isResident());
    EXPECT_EQ(drawn(), before);
    EXPECT_FALSE(texture("play.pvr.ccz")->isResident());
    // Built now, the shared picture comes from the resident sheet, not the one that just left.
    EXPECT_EQ(SpriteFrameCache::getInstance().spriteFrameByName("shared.png")->texture().get(), homeTexture);
    EXPECT_FALSE(log.contains("not loaded"));
}

TEST_F(SheetResidencyTest, ASheetSharedByTheLeavingAndTheEnteringScreenIsNotReadAgain) {
    engine.runScene(screen("home.plist", "home.png"));
    Texture2D* homeTexture = texture("home.pvr.ccz");
    std::uint64_t revision = homeTexture->revision();
    engine.director().pushScene(screen("home.plist", "shared.png"));
    engine.step();
    EXPECT_TRUE(homeTexture->isResident());
    EXPECT_EQ(homeTexture->revision(), revision);
}

TEST_F(SheetResidencyTest, ASpriteOfALetGoSheetDrawsThePlaceholderAndIsReportedOnce) {
    engine.runScene(screen("home.plist", "home.png"));
    // A sprite kept by someone who holds no sheet, shown on the next screen.
    auto stray = Sprite::createWithSpriteFrameName("home.png");
    auto next = screen("play.plist", "play.png");
    next->addChild(stray);
    engine.director().pushScene(next);
    LogCapture log;
    engine.steps(3);
    const Texture2D* placeholder = SpriteFrameCache::getInstance().placeholderFrame()->texture().get();
    std::vector<Drawn> frame = drawn();
    ASSERT_EQ(frame.size(), 3u);
    EXPECT_EQ(frame.back().texture, placeholder);
    EXPECT_EQ(log.count("not loaded"), 1);
}

TEST_F(SheetResidencyTest, ASharedNameMadeWhileAnotherSheetWasLoadedDrawsFromTheResidentSheet) {
    auto home = engine.runScene(screen("home.plist", "home.png"));
    engine.director().pushScene(screen("play.plist", "play.png"));
    engine.step();
    // Made for home while play's copy of the shared picture is the one loaded last.
    auto late = Sprite::createWithSpriteFrameName("shared.png");
    ASSERT_EQ(late->getTexture(), texture("play.pvr.ccz"));
    LogCapture log;
    engine.director().popScene();
    engine.step();
    home->getChildren().front()->addChild(late);
    engine.step();
    EXPECT_EQ(drawn().back().texture, texture("home.pvr.ccz"));
    EXPECT_FALSE(log.contains("not loaded"));
}

TEST_F(SheetResidencyTest, ASheetWhoseFileWentAwayStaysUnloadedAndDrawsThePlaceholder) {
    auto home = engine.runScene(screen("home.plist", "home.png"));
    engine.director().pushScene(screen("play.plist", "play.png"));
    engine.step();
    write("home.pvr.ccz", {'C', 'C', 'Z', '!'});
    LogCapture log;
    engine.director().popScene();
    engine.steps(2);
    EXPECT_FALSE(texture("home.pvr.ccz") && texture("home.pvr.ccz")->isResident());
    const Texture2D* placeholder = SpriteFrameCache::getInstance().placeholderFrame()->texture().get();
    for (const Drawn& d : drawn()) EXPECT_EQ(d.texture, placeholder);
    EXPECT_TRUE(log.contains("home.pvr.ccz"));
}

} // namespace
