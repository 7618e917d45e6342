/*
 * Builds picture files in memory, mostly with the fixture helpers, and checks what Image makes of
 * them. The full decode and the header-only read get the same bytes, so that size and alpha flag
 * can be seen to agree between them. Further tests cover the PVR alpha setting, JPEG data, damaged
 * or oversized files that must be refused with a log line, and reading from disk.
 */
#include "engine/render/Image.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/render/PictureFixtures.h"
#include "support/TempDirectory.h"

using namespace fixtures;

namespace {

class ImageTest : public ::testing::Test {
protected:
    // The setting is static and outlives a test, so it is turned off again here; otherwise PVR
    // results in later tests would depend on the order they run in.
    void TearDown() override { Image::setPvrImagesHavePremultipliedAlpha(false); }
};

TEST_F(ImageTest, DecodesEachFormatToTheSamePixels) {
    // Width and height differ so that swapping them would be noticed. The expected bytes are the
    // same in every case: decoding leaves the colours as stored and only the flag says whether
    // alpha is already multiplied in.
    const Bytes pixels = patternPixels(5, 3);
    struct Case {
        const char* name;
        Bytes file;
        bool premultiplied;
    } cases[] = {
        {"png", png(5, 3, pixels), false},
        {"pvr", pvr(5, 3, pixels), true},
        {"pvr straight", pvr(5, 3, pixels, {.flags = 0}), false},
        {"pvr.ccz", ccz(pvr(5, 3, pixels)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = Image::decode(c.file, c.name);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 5);
        EXPECT_EQ(image->height, 3);
        EXPECT_EQ(image->rgba, pixels);
        EXPECT_EQ(image->premultipliedAlpha, c.premultiplied);
        // Its header alone (a program that draws nothing): the same size and alpha, no pixels.
        auto header = Image::readHeader(c.file, c.name);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->width, 5);
        EXPECT_EQ(header->height, 3);
        EXPECT_TRUE(header->rgba.empty());
        EXPECT_EQ(header->premultipliedAlpha, c.premultiplied);
    }
}

TEST_F(ImageTest, OtherPngColourTypesBecomeRgba) {
    struct Case {
        std::uint8_t type;
        Bytes samples, rgba;
    } cases[] = {
        {0, {0, 200}, {0, 0, 0, 255, 200, 200, 200, 255}},
        {2, {10, 20, 30, 40, 50, 60}, {10, 20, 30, 255, 40, 50, 60, 255}},
        {4, {90, 0, 180, 128}, {90, 90, 90, 0, 180, 180, 180, 128}},
    };
    // Two pixels in each PNG colour type: 0 is grey, 2 is RGB and 4 is grey with alpha. Grey is
    // repeated into three channels, so the pair 180, 128 becomes 180, 180, 180, 128, and types
    // without alpha get 255.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        auto image = Image::decode(pngOfType(2, 1, c.type, c.samples), "typed");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->rgba, c.rgba);
        EXPECT_FALSE(image->premultipliedAlpha);
    }
}

TEST_F(ImageTest, DeclaringPvrPremultipliedOverridesTheHeaderButNotPng) {
    const Bytes pixels = patternPixels(2, 2);
    Image::setPvrImagesHavePremultipliedAlpha(true);
    // With flags = 0 the file itself says its alpha is straight, so a true result can only come
    // from the setting.
    EXPECT_TRUE(Image::decode(ccz(pvr(2, 2, pixels, {.flags = 0})), "a")->premultipliedAlpha);
    EXPECT_FALSE(Image::decode(png(2, 2, pixels), "b")->premultipliedAlpha);
}

// Downloaded profile pictures are usually JPEG; the format is told from the data.
TEST_F(ImageTest, DecodesJpegFromMemory) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_TRUE(surface);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 40, 40, 255));
    // SDL writes into this fixed block and cannot enlarge it, so it is made far larger than the
    // 512 raw bytes of a 16 x 8 picture.
    Bytes jpeg(64 * 1024);
    SDL_RWops* rw = SDL_RWFromMem(jpeg.data(), static_cast<int>(jpeg.size()));
    // The 0 leaves rw open after saving. Its position is then the number of bytes written, which
    // the next line uses to trim the buffer.
    ASSERT_EQ(IMG_SaveJPG_RW(surface, rw, 0, 90), 0) << IMG_GetError();
    jpeg.resize(static_cast<std::size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);

    auto image = Image::decode(jpeg, "photo");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 8);
    EXPECT_FALSE(image->premultipliedAlpha);
    // JPEG is lossy, so the colours only have to come close: red may be 188 to 212. Alpha is exact
    // because JPEG stores none and it is filled in.
    EXPECT_NEAR(image->rgba[0], 200, 12);
    EXPECT_NEAR(image->rgba[1], 40, 12);
    EXPECT_EQ(image->rgba[3], 255);
    // libjpeg may still give a partial picture for a cut file; it must not crash.
    (void)Image::decode(cut(jpeg, jpeg.size() / 3), "cut-photo");
}

TEST_F(ImageTest, RefusesBadPicturesWithALogLine) {
    const Bytes pixels = patternPixels(4, 4);
    const Bytes goodPng = png(4, 4, pixels);
    const Bytes goodCcz = ccz(pvr(4, 4, pixels));
    Bytes corruptCcz = goodCcz;
    // Only bytes from 18 on are spoiled, so the 16-byte ccz header still reads well. The PVR
    // header sits inside the compressed data, which is why even the header read must fail.
    for (std::size_t i = 18; i < corruptCcz.size(); ++i) corruptCcz[i] ^= 0x5a;
    // headerBroken: reading the header alone refuses it too (the others break past the header).
    struct Case {
        const char* name;
        Bytes file;
        bool headerBroken = true;
    } cases[] = {
        {"empty", {}},
        {"unknown", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
        {"truncated-png", cut(goodPng, goodPng.size() / 2), false},
        {"png-header-only", cut(goodPng, 20)},
        {"huge-png", png(4, 4, pixels, 100000, 100000)},
        {"huge-jpeg", {0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 0x08, 0xfd, 0xe8, 0xfd, 0xe8, 0x03, 1, 0x22, 0, 2, 0x11, 1}},
        {"jpeg-no-frame", {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0, 0}},
        {"zero-png", png(4, 4, pixels, 0, 4)},
        {"truncated-pvr", cut(pvr(4, 4, pixels), 52 + 20), false},
        {"pvr-header-cut", cut(pvr(4, 4, pixels), 30)},
        {"huge-pvr", pvr(4, 4, pixels, {.claimedW = 70000, .claimedH = 70000})},
        {"pvr-other-format", pvr(4, 4, pixels, {.pixelFormat = 0x0808080861726762ull + 1})},
        {"truncated-ccz", cut(goodCcz, goodCcz.size() - 10), false},
        {"ccz-header-only", cut(goodCcz, 16)},
        {"corrupt-ccz", corruptCcz},
        {"huge-ccz", ccz(pvr(4, 4, pixels, {.claimedW = 1u << 30, .claimedH = 1u << 30}))},
    };
    // The cases that set headerBroken to false lose only later data: "truncated-pvr" keeps the
    // 52-byte header and 20 of its 64 pixel bytes. The huge sizes do not fit 32-bit arithmetic:
    // 100000 x 100000 pixels need 40,000,000,000 bytes, and 2^30 x 2^30 would wrap to 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so a line logged for an earlier picture cannot satisfy
        // the check.
        LogCapture log;
        EXPECT_FALSE(Image::decode(c.file, c.name));
        EXPECT_TRUE(log.contains(std::string("image ") + c.name)) << (log.lines().empty() ? "" : log.lines()[0]);
        if (c.headerBroken) {
            EXPECT_FALSE(Image::readHeader(c.file, c.name));
        }
    }
}

TEST_F(ImageTest, ReadsFilesAndReportsMissingOnes) {
    TempDirectory dir;
    const Bytes pixels = patternPixels(3, 3);
    ASSERT_TRUE(FileUtils::writeData(dir.file("p.png"), png(3, 3, pixels)));
    auto image = Image::decodeFile(dir.file("p.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->rgba, pixels);

    // A file larger than the part a header is read from.
    ASSERT_TRUE(FileUtils::writeData(dir.file("large.pvr"), pvr(200, 150, patternPixels(200, 150))));
    // The pixels alone take 200 x 150 x 4 = 120,000 bytes, yet the size must come out right from
    // the start of the file.
    auto header = Image::readFileHeader(dir.file("large.pvr"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 200);
    EXPECT_EQ(header->height, 150);

    // Started after the good reads, and checked before the header read, so the line found comes
    // from decodeFile.
    LogCapture log;
    EXPECT_FALSE(Image::decodeFile(dir.file("absent.png")));
    EXPECT_TRUE(log.contains("absent.png"));
    EXPECT_FALSE(Image::readFileHeader(dir.file("absent.png")));
}

} // namespace
