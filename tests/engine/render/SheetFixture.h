/*
 * Gives each resource test a private directory as its one search path and clears the shared sprite
 * frame, texture and animation caches around it. A test writes pictures and property lists into
 * the directory, then loads them by bare name through the caches. Search paths and caches are
 * process-wide, so a derived set-up or tear-down has to call the one here or tests will affect
 * each other.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/render/AnimationCache.h"
#include "engine/render/Image.h"
#include "engine/render/PictureFixtures.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "support/TempDirectory.h"

// A resource directory of its own for each test, with empty caches before and after.
class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old paths are saved before they are replaced, so that the tear-down can put them
        // back.
        saved_ = FileUtils::getInstance().searchPaths();
        FileUtils::getInstance().setSearchPaths({dir_.path() + "/"});
        resetCaches();
    }
    void TearDown() override {
        // Caches are emptied again at the end, so that no entry outlives the directory its file
        // was in.
        resetCaches();
        FileUtils::getInstance().setSearchPaths(saved_);
        Image::setPvrImagesHavePremultipliedAlpha(false);
    }
    static void resetCaches() {
        SpriteFrameCache::getInstance().removeAllSpriteFrames();
        TextureCache::getInstance().removeAllTextures();
        AnimationCache::getInstance().removeAllAnimations();
    }

    void write(const std::string& name, const fixtures::Bytes& bytes) {
        // A failed ASSERT leaves this helper but not the calling test, which is marked as failed
        // and runs on.
        ASSERT_TRUE(FileUtils::writeData(dir_.file(name), bytes));
    }
    void writeText(const std::string& name, const std::string& text) {
        ASSERT_TRUE(FileUtils::writeText(dir_.file(name), text));
    }

    // A frames-dictionary property list; each entry is {name, frame, offset, rotated, sourceSize}.
    struct Entry {
        std::string name, frame, offset = "{0,0}";
        bool rotated = false;
        std::string sourceSize = {};
    };
    // Names and values go into the XML unescaped, so they must not contain characters such as & or
    // <. The source size is written just for entries that have one, which lets a test cover frames
    // with and without it.
    static std::string sheetPlist(const std::vector<Entry>& entries, const std::string& textureName) {
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\"><dict><key>frames</key><dict>";
        for (const auto& e : entries) {
            xml += "<key>" + e.name + "</key><dict><key>frame</key><string>" + e.frame +
                   "</string><key>offset</key><string>" + e.offset + "</string><key>rotated</key>" +
                   (e.rotated ? "<true/>" : "<false/>");
            if (!e.sourceSize.empty()) xml += "<key>sourceSize</key><string>" + e.sourceSize + "</string>";
            xml += "</dict>";
        }
        xml += "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>";
        // An empty texture name leaves the key out altogether, so the loader has to find the
        // picture from the sheet's own name.
        if (!textureName.empty())
            xml += "<key>textureFileName</key><string>" + textureName + "</string>";
        xml += "</dict></dict></plist>\n";
        return xml;
    }

    // Derived tests can reach the directory to build the full paths they compare with texture
    // names.
    TempDirectory dir_;

private:
    std::vector<std::string> saved_;
};
