/*
 * Drives the one shared texture cache with small pictures that each test writes to files or passes
 * as bytes, then looks at what the cache hands back, counts and logs. A lookup goes from name,
 * path or key to a texture that cache and caller hold together, so removing an entry and freeing a
 * texture are separate events. The counts expected here hold only if the cache starts each test
 * empty, and switches changed on it must be put back before the next test.
 */
#include "engine/render/TextureCache.h"

#include "engine/platform/Log.h"
#include "engine/render/SheetFixture.h"

using namespace fixtures;

namespace {

using TextureCacheTest = ResourceTest;

TEST_F(TextureCacheTest, LoadsOnceByNameAndByPathAndForgetsOnRemoval) {
    write("pic.png", png(3, 2, patternPixels(3, 2)));
    auto& cache = TextureCache::getInstance();
    auto byName = cache.addImage("pic.png");
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->pixelsWide(), 3);
    EXPECT_FALSE(byName->hasPremultipliedAlpha());
    // The short name and the full path must lead to one entry; two entries would hold the same
    // picture twice and make the count below 2.
    EXPECT_EQ(cache.addImage("pic.png").get(), byName.get());
    EXPECT_EQ(cache.addImage(dir_.file("pic.png")).get(), byName.get());
    EXPECT_EQ(cache.textureForKey("pic.png").get(), byName.get());
    EXPECT_EQ(cache.count(), 1u);

    cache.removeTextureForKey("pic.png");
    EXPECT_FALSE(cache.textureForKey("pic.png"));
    // byName still holds the removed texture, so the old and the new one exist side by side and
    // need different ids.
    auto reloaded = cache.addImage("pic.png");
    ASSERT_TRUE(reloaded);
    EXPECT_NE(reloaded->uniqueId(), byName->uniqueId());

    cache.removeTexture(reloaded.get());
    EXPECT_EQ(cache.count(), 0u);
}

TEST_F(TextureCacheTest, RemovesAllOrOnlyUnusedTextures) {
    write("a.png", png(1, 1, patternPixels(1, 1)));
    write("b.pvr.ccz", ccz(pvr(2, 2, patternPixels(2, 2))));
    auto& cache = TextureCache::getInstance();
    auto held = cache.addImage("b.pvr.ccz");
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->hasPremultipliedAlpha());
    // The returned pointer dies with this statement, which leaves the cache as the only holder of
    // a.png and makes it the one unused texture below.
    ASSERT_TRUE(cache.addImage("a.png"));
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.textureForKey("b.pvr.ccz").get(), held.get());
    cache.removeAllTextures();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(held->pixelsWide(), 2);  // a holder keeps its texture
}

TEST_F(TextureCacheTest, PicturesFromFilesMayLetGoOfTheirPixelsAndReadThemAgain) {
    write("b.pvr.ccz", ccz(pvr(2, 2, patternPixels(2, 2))));
    auto& cache = TextureCache::getInstance();
    bool before = cache.releasesPixelsOnLoad();
    cache.setReleasePixelsOnLoad(true);
    auto texture = cache.addImage("b.pvr.ccz");
    // Put back before the assertion, because a failed ASSERT leaves the test at once and would
    // hand the changed setting to later tests.
    cache.setReleasePixelsOnLoad(before);
    ASSERT_TRUE(texture);
    EXPECT_FALSE(texture->pixelsInMemory());
    EXPECT_EQ(cache.bytesInMemory(), 0u);
    EXPECT_EQ(texture->pixels(), patternPixels(2, 2));  // read again from the file
    // Reading the pixels puts them back in memory and in the tally: 2 x 2 pixels of 4 bytes are
    // 16.
    EXPECT_EQ(cache.bytesInMemory(), 16u);
    EXPECT_TRUE(texture->releasePixels());
    // Pictures made in memory have nowhere to read them from, so they keep theirs.
    auto made = Texture2D::createWithPixels(1, 1, {1, 2, 3, 4}, true);
    EXPECT_FALSE(made->releasePixels());
    EXPECT_TRUE(made->pixelsInMemory());
}

// A program that draws nothing only measures its pictures: the texture has the file's size and
// alpha kind but no pixels, counts as not opaque, and reads the file if its pixels are asked for.
TEST_F(TextureCacheTest, PicturesMeasuredFromTheirHeadersDecodeOnlyWhenAsked) {
    write("b.pvr.ccz", ccz(pvr(3, 2, patternPixels(3, 2))));
    auto& cache = TextureCache::getInstance();
    cache.setHeadersOnly(true);
    auto texture = cache.addImage("b.pvr.ccz");
    cache.setHeadersOnly(false);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->pixelsWide(), 3);
    EXPECT_EQ(texture->pixelsHigh(), 2);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    // This check and the opacity one must come before pixels() below, which decodes the file and
    // ends the headers-only state.
    EXPECT_FALSE(texture->pixelsInMemory());
    EXPECT_FALSE(texture->isOpaque(0, 0, 1, 1));
    EXPECT_EQ(texture->pixels(), patternPixels(3, 2));
    EXPECT_EQ(cache.addImage("b.pvr.ccz").get(), texture.get());
}

TEST_F(TextureCacheTest, MissingOrBrokenFilesGiveNullAndALogLine) {
    write("broken.png", cut(png(4, 4, patternPixels(4, 4)), 40));
    auto& cache = TextureCache::getInstance();
    LogCapture log;
    EXPECT_FALSE(cache.addImage("nowhere.png"));
    EXPECT_TRUE(log.contains("nowhere.png"));
    EXPECT_FALSE(cache.addImage("broken.png"));
    EXPECT_TRUE(log.contains("broken.png"));
    EXPECT_FALSE(cache.addImageData({1, 2, 3}, "junk"));
    EXPECT_TRUE(log.contains("junk"));
    // A failed load leaves no entry behind, not even an empty one under its key.
    EXPECT_EQ(cache.count(), 0u);
}

TEST_F(TextureCacheTest, DecodesPicturesFromMemoryUnderAKey) {
    auto& cache = TextureCache::getInstance();
    auto texture = cache.addImageData(png(2, 3, patternPixels(2, 3)), "http://x/pic");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->pixelsHigh(), 3);
    EXPECT_EQ(cache.textureForKey("http://x/pic").get(), texture.get());
    EXPECT_EQ(cache.keyForTexture(texture.get()), "http://x/pic");
    // No file of this name was written, so addImage can only succeed by finding the key in the
    // cache.
    EXPECT_EQ(cache.addImage("http://x/pic").get(), texture.get());
}

TEST_F(TextureCacheTest, AReplacedFileIsLoadedAgainAndABrokenReplacementKeepsTheOld) {
    auto& cache = TextureCache::getInstance();
    write("pic.png", png(2, 2, patternPixels(2, 2)));
    auto first = cache.addImage("pic.png");
    write("pic.png", png(3, 3, patternPixels(3, 3)));
    // Nothing was removed in between, so addImage itself has to notice that the file changed; the
    // width of 3 instead of 2 shows which picture came back.
    auto second = cache.addImage("pic.png");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->pixelsWide(), 3);
    write("pic.png", {1, 2, 3, 4, 5});
    LogCapture log;
    // The five bytes are no picture, so the caller gets the last good texture instead of null, and
    // the log tells of the failure.
    EXPECT_EQ(cache.addImage("pic.png").get(), second.get());
    EXPECT_TRUE(log.contains("pic.png"));
}

} // namespace
