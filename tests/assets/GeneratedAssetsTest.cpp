/*
 * Checks the generated game assets on disk against the manifest, the content file and one another.
 * The helpers decode just enough of the PNG, CCZ and PVR formats to compare sizes, headers and
 * pixels without the engine, and the last test loads the same sheets through the engine's frame
 * cache. Sheet names come from the "assets" array of config.plist, so the tests that loop over
 * them cover what is listed there, while a separate test looks for sheets on disk that the list
 * lacks. The assets must have been generated before these tests run.
 */
#include <gtest/gtest.h>
#include <unzip.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "AssetTree.h"
#include "engine/core/Array.h"
#include "engine/render/SpriteFrameCache.h"
#include "support/TempDirectory.h"

using namespace asset_tree;

namespace {

// Whether the outermost ring of a frame's rectangle in the sheet is fully transparent.
bool transparentBorder(const std::uint8_t* rgba, int sheetWidth, const PixelRect& r) {
    // Pixels are four bytes each with alpha last, hence the + 3. Widening y first keeps the index
    // out of int arithmetic.
    auto alpha = [&](int x, int y) { return rgba[(static_cast<std::size_t>(y) * sheetWidth + x) * 4 + 3]; };
    for (int x = r.x; x < r.x + r.w; ++x)
        if (alpha(x, r.y) || alpha(x, r.y + r.h - 1)) return false;
    for (int y = r.y; y < r.y + r.h; ++y)
        if (alpha(r.x, y) || alpha(r.x + r.w - 1, y)) return false;
    return true;
}

// Starts at the highest byte and shifts down to the lowest, so the bytes 34 00 00 00 (hex) give
// 52. The cast to unsigned stops a char above 127 from sign-extending over the other bytes. The
// caller ensures that four bytes exist at the offset.
uint32_t le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}
// The mirror of le32 for CCZ and PNG fields, which store the high byte first: 00 00 01 00 gives
// 256.
uint32_t be32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

// The PVR file inside a .pvr.ccz, or empty when the wrapper is wrong.
std::string unwrapCcz(const std::string& ccz) {
    // The CCZ header takes 16 bytes, and the zlib stream follows it directly.
    if (ccz.size() < 16 || ccz.compare(0, 4, "CCZ!") != 0) return {};
    if (ccz[4] != 0 || ccz[5] != 0 || ccz[6] != 0 || ccz[7] != 2) return {};  // zlib, version 2
    // The header's claimed size is both the buffer's capacity and, after the call, the count
    // really written. A stream that unpacks to more fails in uncompress, and one that unpacks to
    // less is caught by comparing the two sizes.
    uLongf size = be32(ccz, 12);
    std::string pvr(size, '\0');
    if (uncompress(reinterpret_cast<Bytef*>(pvr.data()), &size, reinterpret_cast<const Bytef*>(ccz.data() + 16),
                   ccz.size() - 16) != Z_OK || size != pvr.size())
        return {};
    return pvr;
}

// Returns an empty list when config.plist or its array is absent, and skips entries that are not
// dictionaries. A loop over the result would then pass without testing anything, so a caller that
// relies on it should check the count first.
std::vector<std::string> sheetStems() {
    std::vector<std::string> stems;
    auto config = PropertyList::dictionaryFromFile(serverDir() + "config.plist");
    if (config && config->arrayForKey("assets"))
        for (const auto& item : *config->arrayForKey("assets"))
            if (auto* d = dynamic_cast<Dictionary*>(item.get())) stems.push_back(d->textForKey("name"));
    return stems;
}

bool pngSize(const std::string& path, int& w, int& h) {
    const std::string bytes = readFile(path);
    // A PNG opens with an 8-byte signature, then the IHDR chunk's length and type, which puts
    // width at offset 16 and height at 20. 24 bytes are therefore enough, and no pixels are
    // decoded.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return false;
    w = static_cast<int>(be32(bytes, 16));
    h = static_cast<int>(be32(bytes, 20));
    return true;
}

}  // namespace

TEST(GeneratedAssets, EveryManifestPictureIsGeneratedAtItsSize) {
    std::vector<std::string> errors;
    const auto specs = loadManifest(manifestPath(), errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_GT(specs.size(), 1000u);
    // Keeps each parsed plist by place name, so a sheet is read once however many pictures it
    // holds.
    std::map<std::string, RefPtr<Dictionary>> sheets;
    for (const auto& pic : specs) {
        for (const auto& place : pic.places) {
            int w = 0, h = 0;
            // These three places hold loose PNG files; any other place is taken as the name of a
            // sheet whose plist must list the picture.
            if (place == "event" || place == "res" || place == "profile") {
                const std::string dir = place == "event" ? eventDir() : place == "profile" ? profileDir() : resDir();
                ASSERT_TRUE(pngSize(dir + pic.name, w, h)) << place << "/" << pic.name;
            } else {
                auto& sheet = sheets[place];
                if (!sheet) sheet = PropertyList::dictionaryFromFile(serverDir() + place + ".plist");
                ASSERT_TRUE(sheet && sheet->dictionaryForKey("frames")) << place << ".plist";
                Dictionary* frame = sheet->dictionaryForKey("frames")->dictionaryForKey(pic.name);
                ASSERT_NE(frame, nullptr) << pic.name << " missing from " << place << ".plist";
                // sourceSize is the picture's size before trimming, so it must match the manifest
                // even where the stored rectangle is smaller.
                ASSERT_TRUE(parsePair(frame->textForKey("sourceSize"), w, h)) << pic.name;
            }
            EXPECT_EQ(w, pic.width) << pic.name << " (manifest line " << pic.line << ")";
            EXPECT_EQ(h, pic.height) << pic.name << " (manifest line " << pic.line << ")";
        }
    }
}

TEST(GeneratedAssets, EverySheetFrameLiesInsideItsTexture) {
    const auto stems = sheetStems();
    ASSERT_GE(stems.size(), 6u);
    for (const auto& stem : stems) {
        auto sheet = PropertyList::dictionaryFromFile(serverDir() + stem + ".plist");
        ASSERT_TRUE(sheet) << stem;
        Dictionary* meta = sheet->dictionaryForKey("metadata");
        ASSERT_NE(meta, nullptr) << stem;
        EXPECT_EQ(meta->textForKey("textureFileName"), stem + ".pvr.ccz");
        EXPECT_EQ(meta->intForKey("format"), 2);
        int width = 0, height = 0;
        ASSERT_TRUE(parsePair(meta->textForKey("size"), width, height)) << stem;
        EXPECT_TRUE(width <= 4096 && height <= 4096) << stem << " is too large a texture to load";

        const std::string pvr = unwrapCcz(readFile(serverDir() + stem + ".pvr.ccz"));
        // 52 bytes is the fixed length of a PVR version 3 header. An empty result from unwrapCcz
        // stops here, before the header fields are read.
        ASSERT_GE(pvr.size(), 52u) << stem << ".pvr.ccz is not a zlib CCZ";
        // In file order these bytes are 'P', 'V', 'R' and 3, read as a little-endian number.
        EXPECT_EQ(le32(pvr, 0), 0x03525650u) << stem;
        EXPECT_EQ(le32(pvr, 4), 2u) << stem << ": premultiplied alpha";
        // The bytes spell r, g, b, a in file order, and the next field gives 8 bits for each of
        // the four channels.
        EXPECT_EQ(le32(pvr, 8), 0x61626772u) << stem << ": RGBA8888";
        EXPECT_EQ(le32(pvr, 12), 0x08080808u) << stem;
        // The header stores height before width, so the offsets are not swapped by mistake.
        EXPECT_EQ(static_cast<int>(le32(pvr, 24)), height) << stem;
        EXPECT_EQ(static_cast<int>(le32(pvr, 28)), width) << stem;
        // Header, metadata and exactly one full-size image, leaving no room for mipmaps. A 1024 by
        // 1024 sheet without metadata comes to 52 + 4194304 = 4194356 bytes.
        EXPECT_EQ(pvr.size(), 52u + le32(pvr, 48) + size_t(width) * height * 4) << stem;

        const auto* pixels = reinterpret_cast<const std::uint8_t*>(pvr.data()) + 52 + le32(pvr, 48);
        Dictionary* frames = sheet->dictionaryForKey("frames");
        ASSERT_TRUE(frames && !frames->empty()) << stem;
        std::vector<std::pair<std::string, PixelRect>> placed;
        for (const auto& name : frames->allKeys()) {
            Dictionary* f = frames->dictionaryForKey(name);
            PixelRect r, source;
            int sw = 0, sh = 0;
            ASSERT_TRUE(parseRect(f->textForKey("frame"), r)) << name;
            ASSERT_TRUE(parseRect(f->textForKey("sourceColorRect"), source)) << name;
            ASSERT_TRUE(parsePair(f->textForKey("sourceSize"), sw, sh)) << name;
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= width && r.y + r.h <= height)
                << name << " in " << stem;
            // The rectangle keeps one transparent pixel around the picture, which may reach that far
            // beyond its source.
            EXPECT_TRUE(source.w == r.w && source.h == r.h && source.x >= -1 && source.y >= -1 &&
                        source.x + source.w <= sw + 1 && source.y + source.h <= sh + 1)
                << name << " trimmed rectangle outside its source";
            EXPECT_TRUE(transparentBorder(pixels, width, r)) << name << " has no transparent border";
            EXPECT_EQ(f->intForKey("rotated"), 0) << name;
            placed.emplace_back(name, r);
        }
        // Rectangles may share their transparent edge pixel, never a picture's pixels.
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j) {
                const PixelRect& a = placed[i].second;
                const PixelRect& b = placed[j].second;
                // Subtracting 1 permits one shared row or column. If a starts at x = 0 and is 10
                // wide, its last column is 9: b may start at 9, but at 8 the test fails unless the
                // two are apart in another direction.
                const bool apart = a.x + a.w - 1 <= b.x || b.x + b.w - 1 <= a.x || a.y + a.h - 1 <= b.y ||
                                   b.y + b.h - 1 <= a.y;
                EXPECT_TRUE(apart) << placed[i].first << " overlaps " << placed[j].first << " in " << stem;
            }
    }
}

TEST(GeneratedAssets, ContentListsEverySheetWithMatchingUpperCaseMd5s) {
    auto config = PropertyList::dictionaryFromFile(serverDir() + "config.plist");
    ASSERT_TRUE(config && config->arrayForKey("assets"));
    std::set<std::string> listed;
    for (const auto& item : *config->arrayForKey("assets")) {
        auto* entry = dynamic_cast<Dictionary*>(item.get());
        ASSERT_NE(entry, nullptr);
        const std::string stem = entry->textForKey("name");
        listed.insert(stem);
        // The digests cover the files exactly as stored, the sheet still compressed, and the
        // string comparison is case-sensitive. Any change to a plist or sheet therefore needs
        // config.plist written again.
        EXPECT_EQ(entry->textForKey("plist"), Common::md5(readFile(serverDir() + stem + ".plist"))) << stem;
        EXPECT_EQ(entry->textForKey("pvr"), Common::md5(readFile(serverDir() + stem + ".pvr.ccz"))) << stem;
    }
    // The loop above only proves that listed files match; this one goes from disk to list and
    // finds a sheet that was generated but never listed.
    for (const auto& file : std::filesystem::directory_iterator(serverDir())) {
        const std::string name = file.path().filename().string();
        // The suffix is 8 characters long, and requiring more than 8 leaves at least one for the
        // stem.
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".pvr.ccz") == 0) {
            EXPECT_TRUE(listed.count(name.substr(0, name.size() - 8))) << name << " is not listed in \"assets\"";
        }
    }
    for (const char* stem : {"play", "playAnimation", "playAniSmall1", "playAniSmall2", "common", "login"})
        EXPECT_TRUE(listed.count(stem)) << stem;
}

TEST(GeneratedAssets, ArchiveHoldsTheContentFileAndEverySheetPair) {
    unzFile zip = unzOpen64((serverDir() + "assets.zip").c_str());
    ASSERT_NE(zip, nullptr);
    std::set<std::string> names;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info;
        ASSERT_EQ(unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
        std::string bytes(info.uncompressed_size, '\0');
        ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
        // unzReadCurrentFile returns the number of bytes read, or a negative code on error, so
        // equality proves that the whole entry was unpacked.
        EXPECT_EQ(unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
        unzCloseCurrentFile(zip);
        EXPECT_EQ(bytes, readFile(serverDir() + name)) << name << " differs from the file beside the archive";
        names.insert(name);
    }
    unzClose(zip);
    std::set<std::string> expected = {"config.plist"};
    for (const auto& stem : sheetStems()) {
        expected.insert(stem + ".plist");
        expected.insert(stem + ".pvr.ccz");
    }
    // Comparing whole sets catches a stray entry in the archive as well as a missing one.
    EXPECT_EQ(names, expected);
}

TEST(GeneratedAssets, GenerationIsReproducibleByteForByte) {
    // Must outlive the comparisons below, since the second generation is written into it.
    TempDirectory out;
    const std::string tool = binaryDir() + "/tools/assetgen/assetgen";
    const std::string command =
        tool + " --assets " + std::string(ZUMBLO_SOURCE_DIR) + "/assets --out " + out.path() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Comparing digests keeps a failure message to two short strings instead of binary content.
    // The archive is included, so anything that varies between runs, such as a stored time, would
    // show up here.
    for (const char* name : {"config.plist", "play.plist", "play.pvr.ccz", "assets.zip", "common.pvr.ccz"})
        EXPECT_EQ(Common::md5(readFile(out.path() + "/assets/assets/ver1.5/" + name)), Common::md5(readFile(serverDir() + name)))
            << name;
    EXPECT_EQ(readFile(out.path() + "/res/sound/game_bgm.mp3"), readFile(resDir() + "sound/game_bgm.mp3"));
}

TEST(GeneratedAssets, TheEngineLoadsEverySheetWithItsFramesInPlace) {
    std::vector<std::string> errors;
    std::map<std::string, PictureSpec> specs;
    for (const auto& pic : loadManifest(manifestPath(), errors)) specs[pic.name] = pic;
    auto& cache = SpriteFrameCache::getInstance();
    // The cache is a singleton, so frames left by another test could otherwise hide a sheet that
    // failed to load.
    cache.removeAllSpriteFrames();
    for (const auto& stem : sheetStems()) EXPECT_TRUE(cache.addSpriteFramesWithFile(serverDir() + stem + ".plist")) << stem;
    // A plain frame, a trimmed overlay and an animation frame, each where the manifest says.
    for (const char* name : {"red.png", "play_pandy_yellow.png", "newrecord_title.png", "bonustime_upper_ani_03.png",
                             "yes_button_02.png", "check_server_connection_board.png"}) {
        ASSERT_TRUE(cache.hasSpriteFrame(name)) << name;
        auto frame = cache.spriteFrameByName(name);
        const PictureSpec& pic = specs[name];
        EXPECT_EQ(frame->originalSizeInPixels().width, pic.width) << name;
        EXPECT_EQ(frame->originalSizeInPixels().height, pic.height) << name;
        const Rect inside = frame->trimmedRectInOriginal();
        // The transparent border may begin at -1 and end one pixel past the picture; the other
        // half pixel is slack for float values. A picture 100 wide may thus span -1 to 101, within
        // the limit of 101.5.
        EXPECT_TRUE(inside.origin.x >= -1 && inside.origin.y >= -1 &&
                    inside.origin.x + inside.size.width <= pic.width + 1.5f &&
                    inside.origin.y + inside.size.height <= pic.height + 1.5f)
            << name;
        // An untrimmed frame stores the full picture plus one pixel on each side, so 100 becomes
        // 102. A trimmed one can be smaller, so its width is not predicted.
        if (pic.param("trim") != "1") {
            EXPECT_EQ(frame->rectInPixels().size.width, pic.width + 2) << name;  // with its transparent border
        }
    }
    cache.removeAllSpriteFrames();
}
