/*
 * Checks which font file a name leads to and what happens when there is none or it cannot be
 * opened. Every test gets an empty temporary directory as its sole search path and puts in the
 * fonts it needs, which are copies of the last-resort font under other names, so paths are
 * compared and not glyphs. FontLibrary and FileUtils are shared singletons, so the fixture resets
 * them around each test.
 */
#include "engine/text/FontLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "support/TempDirectory.h"

namespace {

class FontLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = FileUtils::getInstance().searchPaths();
        FileUtils::getInstance().setSearchPaths({dir_.path() + "/"});
        // Answers remembered from earlier tests would point to files that are no longer on the
        // search path.
        FontLibrary::getInstance().clear();
    }
    void TearDown() override {
        FileUtils::getInstance().setSearchPaths(saved_);
        FontLibrary::getInstance().clear();
    }
    void addFont(const std::string& relative) {
        // The parent directory has to exist before the copy. copy_file fails on an existing
        // target, so a test can add each name just once.
        std::filesystem::create_directories(std::filesystem::path(dir_.file(relative)).parent_path());
        std::filesystem::copy_file(FontLibrary::lastResortFont, dir_.file(relative));
    }
    TempDirectory dir_;
    FontLibrary& fonts = FontLibrary::getInstance();

private:
    std::vector<std::string> saved_;
};

TEST_F(FontLibraryTest, NamesResolveAlongTheResourceRules) {
    ASSERT_TRUE(FileUtils::isFileExist(FontLibrary::lastResortFont));
    addFont("fonts/zumblo.ttf");
    addFont("fonts/Arial.ttf");
    addFont("fonts/system.ttf");
    addFont("Top.ttf");
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"zumblo.ttf", "fonts/zumblo.ttf"}, {"Arial", "fonts/Arial.ttf"}, {"Top.ttf", "Top.ttf"},
        {"", "fonts/system.ttf"},           {"Helvetica", "fonts/system.ttf"},
    };
    for (const auto& c : cases) EXPECT_EQ(fonts.resolve(c.name), dir_.file(c.file)) << c.name;
    EXPECT_TRUE(fonts.font("Arial", 17));
    // Sizes 17 and 17.2 must give the very same font object, while 18 gets its own.
    EXPECT_EQ(fonts.font("Arial", 17), fonts.font("Arial", 17.2f));
    EXPECT_NE(fonts.font("Arial", 17), fonts.font("Arial", 18));
}

TEST_F(FontLibraryTest, UnknownFontsFallBackToTheSystemFontAndAreLoggedOnce) {
    LogCapture log;
    EXPECT_EQ(fonts.resolve("NoSuchFont"), FontLibrary::lastResortFont);
    EXPECT_EQ(fonts.resolve("NoSuchFont"), FontLibrary::lastResortFont);
    EXPECT_EQ(log.count("NoSuchFont"), 1);
    EXPECT_TRUE(fonts.font("NoSuchFont", 20));
}

TEST_F(FontLibraryTest, ANewSearchPathIsSeenByLaterResolutions) {
    // This fallback must not stick: the same name has to resolve differently once the new path is
    // added.
    EXPECT_EQ(fonts.resolve("Arial"), FontLibrary::lastResortFont);
    TempDirectory resources;
    std::filesystem::create_directories(resources.file("fonts"));
    std::filesystem::copy_file(FontLibrary::lastResortFont, resources.file("fonts/Arial.ttf"));
    FileUtils::getInstance().addSearchPath(resources.path());
    EXPECT_EQ(fonts.resolve("Arial"), resources.file("fonts/Arial.ttf"));
}

TEST_F(FontLibraryTest, AnUnreadableFontFileFallsBackWhenOpened) {
    // The name leads to an existing file, so the failure comes only on opening it.
    ASSERT_TRUE(FileUtils::writeText(dir_.file("fonts/Broken.ttf"), "not a font"));
    LogCapture log;
    EXPECT_TRUE(fonts.font("Broken", 20));
    EXPECT_TRUE(log.contains("Broken.ttf"));
}

} // namespace
