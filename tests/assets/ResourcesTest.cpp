/*
 * Checks the files shipped beside the sheets: default settings, terms, sounds, fonts and event
 * notices. Most checks read a file whole and look at its size and first bytes, which catches
 * missing, empty or wrongly typed files cheaply. The last test goes further and decodes the sounds
 * through the mixer, which needs an audio device that SDL can open.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "AssetTree.h"
#include "engine/core/Array.h"

using namespace asset_tree;

TEST(Resources, DefaultSettingsAndTermsAreShipped) {
    auto status = PropertyList::dictionaryFromFile(resDir() + "status.plist");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->textForKey("fFxMute"), "0");
    EXPECT_EQ(status->textForKey("fBgmMute"), "0");
    auto agree = PropertyList::dictionaryFromFile(resDir() + "agree.plist");
    ASSERT_TRUE(agree);
    for (const char* key : {"service", "information"}) {
        ASSERT_NE(agree->arrayForKey(key), nullptr) << key;
        EXPECT_GT(agree->arrayForKey(key)->count(), 5u) << key;
    }
}

TEST(Resources, EverySoundTheGamePlaysIsAnMp3) {
    std::vector<std::string> names = {"sound/click.mp3", "sound/match.mp3", "sound/game_bgm.mp3", "sound/bonustime.mp3",
                                      "sound/menu_bgm.mp3", "sound/tutorial_bgm.mp3", "sound/timesup.mp3"};
    for (int i = 1; i <= 8; ++i) names.push_back("sound/combo/combo_0" + std::to_string(i) + ".mp3");
    std::istringstream recipes(readFile(std::string(ZUMBLO_SOURCE_DIR) + "/assets/sounds.txt"));
    std::string line;
    while (std::getline(recipes, line))
        if (line.rfind("sound/", 0) == 0 && line.find('{') == std::string::npos) names.push_back(line.substr(0, line.find(' ')));
    EXPECT_GT(names.size(), 45u);
    for (const auto& name : names) {
        const std::string bytes = readFile(resDir() + name);
        ASSERT_GT(bytes.size(), 100u) << name;
        EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF) << name << " does not start with an MPEG frame";
        // The mask keeps the three remaining sync bits and the two layer bits and ignores version
        // and checksum: 0xFB & 0xE6 = 0xE2 passes. A file that opens with an ID3 tag fails at the
        // byte before.
        EXPECT_EQ(static_cast<uint8_t>(bytes[1]) & 0xE6, 0xE2) << name << " is not MPEG layer III";
    }
    EXPECT_GT(readFile(resDir() + "sound/game_bgm.mp3").size(), readFile(resDir() + "sound/click.mp3").size() * 20)
        << "the music is a loop of several seconds";
}

TEST(Resources, FontsAreShippedWithTheirLicence) {
    for (const char* name : {"zumblo.ttf", "Zalderdash.ttf", "BradBunR.ttf", "Arial.ttf", "system.ttf"}) {
        const std::string bytes = readFile(resDir() + "fonts/" + name);
        ASSERT_GT(bytes.size(), 10000u) << name;
        // The explicit length is needed because the signature starts with a zero byte, at which a
        // plain literal would end.
        EXPECT_EQ(bytes.compare(0, 4, std::string("\0\1\0\0", 4)), 0) << name << " is not a TrueType font";
    }
    EXPECT_NE(readFile(resDir() + "fonts/LICENSE-fonts-nanum.txt").find("OFL"), std::string::npos);
}

TEST(Resources, EventNoticesArePictures) {
    size_t count = 0;
    for (const auto& file : std::filesystem::directory_iterator(eventDir())) {
        EXPECT_EQ(readFile(file.path().string()).compare(1, 3, "PNG"), 0) << file.path();
        ++count;
    }
    EXPECT_GE(count, 3u);
}

TEST(Resources, EverySoundDecodesThroughTheMixer) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    // The mixer converts each sound to the opened format while loading, so the device must be open
    // before the loop.
    ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
    size_t decoded = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(resDir() + "sound")) {
        if (entry.path().extension() != ".mp3") continue;
        Mix_Chunk* chunk = Mix_LoadWAV(entry.path().c_str());
        ASSERT_NE(chunk, nullptr) << entry.path() << ": " << Mix_GetError();
        // alen counts converted bytes: at two bytes per mono sample, 1000 bytes is about 23 ms at
        // 22050 Hz.
        EXPECT_GT(chunk->alen, 1000u) << entry.path();
        Mix_FreeChunk(chunk);
        ++decoded;
    }
    EXPECT_GE(decoded, 49u);
    // Shut down in reverse order, the mixer before the audio subsystem it runs on.
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
