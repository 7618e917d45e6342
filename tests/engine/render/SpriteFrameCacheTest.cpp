/*
 * Writes small sprite sheets, each a plist with a compressed PVR texture, then loads them through
 * SpriteFrameCache and checks the frames that come out. The path runs from the plist entry to a
 * SpriteFrame that refers to a texture held by TextureCache. Later tests follow the way back:
 * frames removed by sheet, by name, when unused or when the last SpriteSheetHold ends. Both caches
 * are shared instances and the tests compare exact counts, so each test has to begin with them
 * empty.
 */
#include "engine/render/SpriteFrameCache.h"

#include "engine/platform/Log.h"
#include "engine/render/SheetFixture.h"
#include "engine/render/SpriteSheetHold.h"

using namespace fixtures;

namespace {

class SpriteFrameCacheTest : public ResourceTest {
protected:
    // Writes an 8 x 6 texture and five entries, of which three are usable: a is plain, b is
    // trimmed and c is stored rotated. "bad.png" has half a rectangle, and "outside.png" would
    // reach to (10, 8). The name in the metadata is passed separately from the file written, so a
    // test can make the sheet name its texture or leave that out.
    void writeSheet(const std::string& plist, const std::string& textureFile, const std::string& metadataName) {
        writeText(plist, sheetPlist({{"a.png", "{{0,0},{4,3}}"},
                                     {"b.png", "{{4,0},{4,3}}", "{1,-1}", false, "{6,5}"},
                                     {"c.png", "{{0,3},{3,2}}", "{0,0}", true, "{3,2}"},
                                     {"bad.png", "{{0,0}}"},
                                     {"outside.png", "{{6,4},{4,4}}"}},
                                    metadataName));
        write(textureFile, ccz(pvr(8, 6, patternPixels(8, 6))));
    }
    SpriteFrameCache& frames = SpriteFrameCache::getInstance();
};

// Compares in the order cornerTexCoords fills in, and expected must have four entries since it is
// indexed without a check.
void expectCorners(const SpriteFrame& frame, std::vector<Vec2> expected) {
    Vec2 corners[4];
    frame.cornerTexCoords(corners);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(corners[i].x, expected[i].x) << "corner " << i;
        EXPECT_FLOAT_EQ(corners[i].y, expected[i].y) << "corner " << i;
    }
}

TEST_F(SpriteFrameCacheTest, SheetFramesGetTheirRectanglesRotationAndTrim) {
    writeSheet("sheet.plist", "sheet.pvr.ccz", "sheet.pvr.ccz");
    LogCapture log;
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheet.plist"));
    EXPECT_TRUE(log.contains("bad.png"));
    EXPECT_TRUE(log.contains("outside.png"));
    EXPECT_FALSE(frames.hasSpriteFrame("bad.png"));
    // Two of the five entries are refused, but the rest of the sheet still loads.
    EXPECT_EQ(frames.count(), 3u);

    auto a = frames.spriteFrameByName("a.png");
    auto b = frames.spriteFrameByName("b.png");
    auto c = frames.spriteFrameByName("c.png");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->rectInPixels(), Rect(0, 0, 4, 3));
    EXPECT_FALSE(a->isRotated());
    EXPECT_EQ(a->originalSizeInPixels(), Size(4, 3));
    EXPECT_EQ(a->trimmedRectInOriginal(), Rect(0, 0, 4, 3));
    EXPECT_TRUE(a->texture()->hasPremultipliedAlpha());
    EXPECT_EQ(a->texture().get(), c->texture().get());
    // The region covers half the 8 x 6 texture each way. The first corner has the larger v because
    // the list starts at the bottom left of the picture, while v grows downwards.
    expectCorners(*a, {{0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0, 0}});

    EXPECT_EQ(b->offsetInPixels(), Vec2(1, -1));
    EXPECT_EQ(b->originalSizeInPixels(), Size(6, 5));
    // The offset is measured from the centre with y upwards. The trimmed part starts at (6 - 4) /
    // 2 + 1 = 2 across and (5 - 3) / 2 - 1 = 0 up.
    EXPECT_EQ(b->trimmedRectInOriginal(), Rect(2, 0, 4, 3));

    // Shown 3 x 2, stored on its side in the 2 x 3 region at (0, 3).
    EXPECT_TRUE(c->isRotated());
    EXPECT_EQ(c->rectInPixels(), Rect(0, 3, 3, 2));
    // The stored region spans u from 0 to 2/8 and v from 3/6 to 1. Going along the shown bottom
    // edge, from corner 0 to corner 1, moves down the stored region, which is what turns the
    // picture upright.
    expectCorners(*c, {{0, 0.5f}, {0, 1}, {0.25f, 1}, {0.25f, 0.5f}});
}

TEST_F(SpriteFrameCacheTest, TextureComesFromMetadataOrTheSheetsStem) {
    writeSheet("named.plist", "other.pvr.ccz", "other.pvr.ccz");
    writeSheet("plain.plist", "plain.pvr.ccz", "");
    EXPECT_TRUE(frames.addSpriteFramesWithFile("named.plist"));
    // Checked before the next load, because both sheets define "a.png" and the one loaded later
    // takes over the name.
    EXPECT_EQ(frames.spriteFrameByName("a.png")->texture()->name(), dir_.file("other.pvr.ccz"));
    EXPECT_TRUE(frames.addSpriteFramesWithFile("plain.plist"));
    EXPECT_EQ(frames.spriteFrameByName("a.png")->texture()->name(), dir_.file("plain.pvr.ccz"));
}

TEST_F(SpriteFrameCacheTest, UnusableSheetsAreReportedAndAddNothing) {
    writeText("notexture.plist", sheetPlist({{"a.png", "{{0,0},{4,3}}"}}, "gone.pvr.ccz"));
    writeText("escape.plist", sheetPlist({{"a.png", "{{0,0},{4,3}}"}}, "../escape.pvr.ccz"));
    writeText("junk.plist", "<plist><dict><key>frames");
    writeText("badtexture.plist", sheetPlist({{"a.png", "{{0,0},{4,3}}"}}, "badtexture.pvr.ccz"));
    // Cut after 30 bytes: the ccz header is whole but the picture data is not, so the failure
    // comes from decoding rather than from a missing file.
    write("badtexture.pvr.ccz", cut(ccz(pvr(8, 6, patternPixels(8, 6))), 30));
    for (const char* sheet : {"absent.plist", "notexture.plist", "escape.plist", "junk.plist", "badtexture.plist"}) {
        SCOPED_TRACE(sheet);
        LogCapture log;
        EXPECT_FALSE(frames.addSpriteFramesWithFile(sheet));
        EXPECT_FALSE(log.lines().empty());
    }
    // Counted after all five, so a sheet that failed part of the way through must not leave frames
    // behind.
    EXPECT_EQ(frames.count(), 0u);
}

TEST_F(SpriteFrameCacheTest, AMissingFrameIsLoggedOncePerName) {
    LogCapture log;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(frames.spriteFrameByName("nothing.png"));
    frames.reportMissingFrame("nothing.png");
    // Asking whether a frame exists neither logs nor uses up the single report for that name: the
    // lookup of "other.png" below is still logged.
    EXPECT_FALSE(frames.hasSpriteFrame("other.png"));
    EXPECT_EQ(log.count("sprite frame not found: nothing.png"), 1);
    EXPECT_EQ(log.count("other.png"), 0);
    EXPECT_FALSE(frames.spriteFrameByName("other.png"));
    EXPECT_EQ(log.count("sprite frame not found: other.png"), 1);

    auto placeholder = frames.spriteFrameOrPlaceholder("nothing.png");
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder.get(), frames.placeholderFrame().get());
    EXPECT_EQ(placeholder->rectInPixels(), Rect(0, 0, 16, 16));
    // The placeholder lookup shares the record of reported names, so the total for "nothing.png"
    // stays at one.
    EXPECT_EQ(log.count("nothing.png"), 1);
}

TEST_F(SpriteFrameCacheTest, APictureFileIsAFrameByItsFileName) {
    write("single.png", png(5, 4, patternPixels(5, 4)));
    auto frame = frames.spriteFrameByName("single.png");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->rectInPixels(), Rect(0, 0, 5, 4));
    EXPECT_EQ(frame->originalSizeInPixels(), Size(5, 4));
    EXPECT_FALSE(frame->texture()->hasPremultipliedAlpha());
    // The second lookup returns the very same object, so the frame was kept and not built from the
    // file again.
    EXPECT_EQ(frames.spriteFrameByName("single.png").get(), frame.get());
}

TEST_F(SpriteFrameCacheTest, FramesAreRemovedBySheetByNameOrWhenUnused) {
    writeSheet("sheet.plist", "sheet.pvr.ccz", "sheet.pvr.ccz");
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheet.plist"));
    auto first = frames.spriteFrameByName("a.png");
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheet.plist"));  // already loaded: kept as it is
    // Comparing pointers shows that the frame was not replaced by an equal one.
    EXPECT_EQ(frames.spriteFrameByName("a.png").get(), first.get());

    frames.removeSpriteFramesFromFile("sheet.plist");
    EXPECT_EQ(frames.count(), 0u);
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheet.plist"));
    EXPECT_EQ(frames.count(), 3u);

    frames.removeSpriteFrameByName("b.png");
    EXPECT_FALSE(frames.hasSpriteFrame("b.png"));
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheet.plist"));  // a sheet missing a frame loads again
    EXPECT_TRUE(frames.hasSpriteFrame("b.png"));

    // The asset update rewrites a sheet: its frames are replaced on the next load.
    writeText("sheet.plist", sheetPlist({{"a.png", "{{1,1},{2,2}}"}}, "sheet.pvr.ccz"));
    write("sheet.pvr.ccz", ccz(pvr(4, 4, patternPixels(4, 4))));
    // Nothing was removed by hand first: the load itself has to notice the rewritten files. The
    // new texture is 4 pixels wide instead of 8, and b is gone because the new plist does not list
    // it.
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheet.plist"));
    EXPECT_EQ(frames.spriteFrameByName("a.png")->rectInPixels(), Rect(1, 1, 2, 2));
    EXPECT_EQ(frames.spriteFrameByName("a.png")->texture()->pixelsWide(), 4);
    EXPECT_FALSE(frames.hasSpriteFrame("b.png"));
    writeSheet("sheet.plist", "sheet.pvr.ccz", "sheet.pvr.ccz");
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheet.plist"));

    // This is the only reference from outside to a frame now in the cache. The variable first
    // still holds an "a.png", but that one belongs to an earlier load and does not keep the
    // present one.
    auto kept = frames.spriteFrameByName("c.png");
    frames.removeUnusedSpriteFrames();
    EXPECT_EQ(frames.count(), 1u);
    EXPECT_TRUE(frames.hasSpriteFrame("c.png"));
}

// A sheet's pixels leave memory as it is loaded (the renderer has its copy), before its frames are
// made: whether a frame is opaque must still come out right, and follow later changes.
TEST_F(SpriteFrameCacheTest, FramesKnowWhetherTheyAreOpaqueThoughTheSheetLetGoOfItsPixels) {
    Bytes rgba(8 * 6 * 4, 255);
    // The pixel is at (6, 1), inside b's region of x 4 to 7 and y 0 to 2. An alpha of 254 is the
    // smallest step below opaque, so any tolerance would show.
    rgba[(1 * 8 + 6) * 4 + 3] = 254;  // one pixel of b's region is not quite opaque
    writeText("sheet.plist", sheetPlist({{"a.png", "{{0,0},{4,3}}"},
                                         {"b.png", "{{4,0},{4,3}}"},
                                         {"c.png", "{{0,3},{3,2}}", "{0,0}", true, "{3,2}"},
                                         {"d.png", "{{2,3},{6,3}}"}},
                                        "sheet.pvr.ccz"));
    write("sheet.pvr.ccz", ccz(pvr(8, 6, rgba)));
    auto& textures = TextureCache::getInstance();
    // The cache is shared, so the previous setting is remembered and put back after the load.
    const bool before = textures.releasesPixelsOnLoad();
    textures.setReleasePixelsOnLoad(true);
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheet.plist"));
    textures.setReleasePixelsOnLoad(before);
    auto texture = frames.spriteFrameByName("a.png")->texture();
    EXPECT_FALSE(texture->pixelsInMemory());
    struct Case {
        const char* frame;
        bool opaque;
    } cases[] = {{"a.png", true}, {"b.png", false}, {"c.png", true}, {"d.png", true}};
    // The pixels have already left memory, so these answers must rest on something noted about
    // alpha before they went. The four regions fill the sheet without overlap, so the odd pixel
    // can count against b alone.
    for (const auto& c : cases) EXPECT_EQ(frames.spriteFrameByName(c.frame)->isOpaque(), c.opaque) << c.frame;

    // Still known while the texture is evicted.
    ASSERT_TRUE(texture->evict());
    EXPECT_TRUE(SpriteFrame::create(texture, Rect(0, 0, 4, 3))->isOpaque());
    ASSERT_TRUE(textures.makeResident(*texture));

    // A pixel drawn over later counts for frames made after it.
    const std::uint8_t clear[4] = {0, 0, 0, 0};
    // Clears the pixel at (3, 5), in the bottom row and inside d's region, which was opaque until
    // now.
    texture->updatePixels(3, 5, 1, 1, clear);
    EXPECT_FALSE(SpriteFrame::create(texture, Rect(2, 3, 6, 3))->isOpaque());
    EXPECT_FALSE(SpriteFrame::create(texture, Rect(0, 0, 8, 5))->isOpaque());  // b's pixel
    // Rows 2 to 4 lie between the two pixels that are not opaque, at rows 1 and 5. This shows that
    // the answer is worked out for the frame's own rectangle and not for the whole texture.
    EXPECT_TRUE(SpriteFrame::create(texture, Rect(0, 2, 8, 3))->isOpaque());
}

TEST_F(SpriteFrameCacheTest, SheetsHeldByScreensGoWithTheLastHolderAndTakeTheirTexture) {
    writeSheet("sheet.plist", "sheet.pvr.ccz", "sheet.pvr.ccz");
    auto& textures = TextureCache::getInstance();
    {
        SpriteSheetHold home({"sheet.plist", "missing.plist"});  // the missing one is logged and left out
        EXPECT_EQ(home.sheets(), std::vector<std::string>{"sheet.plist"});
        {
            // A second holder that ends at once. Its end must not unload the sheet, because home
            // holds it too.
            SpriteSheetHold shop({"sheet.plist"});
        }
        EXPECT_TRUE(frames.hasSpriteFrame("a.png"));  // home still uses it
        EXPECT_EQ(textures.count(), 1u);
    }
    EXPECT_EQ(frames.count(), 0u);
    EXPECT_EQ(textures.count(), 0u);

    // A sprite still showing a frame keeps the texture in the cache until it lets go.
    RefPtr<SpriteFrame> shown;
    {
        SpriteSheetHold play({"sheet.plist"});
        shown = frames.spriteFrameByName("a.png");
    }
    // The name leaves the frame cache with the last hold even though shown keeps the frame object
    // alive, and through it the texture.
    EXPECT_FALSE(frames.hasSpriteFrame("a.png"));
    EXPECT_EQ(textures.count(), 1u);
    shown = nullptr;
    textures.removeUnusedTextures();
    EXPECT_EQ(textures.count(), 0u);
}

} // namespace
