/*
 * Drives the desktop host with a launcher that stores argument lists, so opening a page or a
 * replay here starts neither a browser nor a second game. The fixture gives that launcher to host_
 * and keeps a token receiver installed while a test runs; the tests then read launched and tokens
 * to see what the host sent out. The last two tests work without the fixture: one starts a real
 * program through spawnDetached, the other takes the installed host away and puts it back.
 */
#include "host/desktop/DesktopHostOperations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bridge/BridgeFixture.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "host/HostAnswerRouter.h"

namespace {

// The desktop host with a launcher that records instead of starting programs.
class DesktopHost : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        // The receiver holds this, so it must not stay installed after the fixture is gone;
        // TearDown replaces it with an empty one first.
        HostAnswerRouter::setDeviceTokenReceiver([this](const std::string& token) { tokens.push_back(token); });
    }
    void TearDown() override {
        HostAnswerRouter::setDeviceTokenReceiver({});
        BridgeFixture::TearDown();
    }
    // The lambda stores this alone, so it can use launched and launcherWorks although they are
    // declared below host_ and constructed after it. It must therefore not run before the fixture
    // is complete.
    DesktopHostOperations host_{[this](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return launcherWorks;
    }};
    std::vector<std::vector<std::string>> launched;
    std::vector<std::string> tokens;
    bool launcherWorks = true;
};

// A replay is shown by this program again, with the file as one argument and a writable directory
// of its own; what is no file is refused before anything starts.
TEST_F(DesktopHost, AReplayPlaysInThisProgramWithADirectoryOfItsOwn) {
    const std::string writable = FileUtils::getInstance().getWritablePath();
    // A shell would split this name at the spaces and the semicolon and expand $(x). The check
    // further down expects it back as a single, unchanged argument.
    const std::string file = writable + "best game; $(x).zrpl";
    ASSERT_TRUE(FileUtils::writeText(file, "ZRPL"));
    EXPECT_TRUE(host_.playReplay(file));
    ASSERT_EQ(launched.size(), 1u);
    ASSERT_EQ(launched[0].size(), 5u);
    // On Linux /proc/self/exe links to the running executable, so the replay has to start this
    // very binary.
    EXPECT_EQ(launched[0][0], std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(std::vector<std::string>(launched[0].begin() + 1, launched[0].end()),
              (std::vector<std::string>{"--replay", file, "--data-dir", writable + "replays/watching"}));
    EXPECT_TRUE(FileUtils::isDirectoryExist(writable + "replays/watching"));

    // In turn a missing file, a directory, a path with a line break added, and an empty path.
    for (const std::string& bad : {writable + "missing.zrpl", writable, file + "\nforged", std::string()}) {
        SCOPED_TRACE(bad);
        launched.clear();
        LogCapture log;
        EXPECT_FALSE(host_.playReplay(bad));
        EXPECT_TRUE(launched.empty());
    }
}

TEST_F(DesktopHost, OnlyWebAddressesReachTheBrowserAsOneArgument) {
    struct Case {
        std::string address;
        bool opened;
    };
    // The scheme is compared without regard to case, so HTTPS passes. A line break refuses even an
    // http address, and a leading quote means the text no longer starts with a scheme.
    const Case cases[] = {
        {"http://localhost:8080/mail_form_M.php?userId=12&ver=1.50&info=Linux x86_64", true},
        {"HTTPS://example.org/a;b|c$(d)`e`'f'", true},
        {"mailto:help@example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"http://example.org/\nforged log line", false},
        {"", false},
        {"\"http://example.org/\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        launched.clear();
        LogCapture log;
        EXPECT_EQ(host_.openUrl(c.address), c.opened);
        if (c.opened) {
            ASSERT_EQ(launched.size(), 1u);
            EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", c.address}));
        } else {
            EXPECT_TRUE(launched.empty());
            EXPECT_TRUE(log.contains("refused to open"));
            // The refused address may itself hold a line break; it must not reach the log raw,
            // where its second half would look like an entry of its own.
            for (const std::string& line : log.lines()) EXPECT_EQ(line.find('\n'), std::string::npos);
        }
    }
    // From here the launcher reports failure, which openUrl has to pass on as false and log, even
    // for an acceptable address.
    launcherWorks = false;
    LogCapture log;
    EXPECT_FALSE(host_.openUrl("https://example.org/"));
    EXPECT_TRUE(log.contains("could not start xdg-open"));
}

TEST_F(DesktopHost, PushSwitchAndTheInstallationsOwnToken) {
    EXPECT_TRUE(host_.isPushAllowed());
    host_.registerPushDevice();
    host_.registerPushDevice();
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].size(), 32u);
    EXPECT_EQ(tokens[0], tokens[1]);  // one token per installation

    host_.unRegisterPushDevice();
    EXPECT_FALSE(host_.isPushAllowed());
    UserDefault::getInstance().reset();  // a later run reads the saved switch
    EXPECT_FALSE(host_.isPushAllowed());
    host_.registerPushDevice();
    EXPECT_TRUE(host_.isPushAllowed());
    EXPECT_EQ(tokens.back(), tokens[0]);
}

TEST_F(DesktopHost, VersionAndDeviceText) {
    EXPECT_FLOAT_EQ(HostOperations::versionFloat("1.5.0"), 1.5f);
    // The text is read as a decimal number, not as major and minor parts: 2.10 gives 2.1, and
    // 1.5.0 above stops at the second dot.
    EXPECT_FLOAT_EQ(HostOperations::versionFloat("2.10"), 2.1f);
    EXPECT_FLOAT_EQ(HostOperations::versionFloat("garbage"), 0);
    EXPECT_FLOAT_EQ(host_.getAppVersionFloat(), HostOperations::versionFloat(ZUMBLO_VERSION));
    EXPECT_FALSE(host_.getDeviceVersionStr().empty());
}

TEST(DesktopHostLauncher, StartsTheProgramWithItsArgumentsAsTheyAre) {
    TempDirectory dir;
    // A shell would split this at the ';' and the spaces; the program gets it whole.
    const std::string literal = dir.file("page; echo 'forged' $(id)");
    ASSERT_TRUE(DesktopHostOperations::spawnDetached({"touch", literal}));
    // spawnDetached does not wait for the program to finish, so the test polls for the file, at
    // most 500 times 10 ms, or 5 seconds.
    for (int i = 0; i < 500 && !FileUtils::isFileExist(literal); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(FileUtils::isFileExist(literal));
    EXPECT_FALSE(DesktopHostOperations::spawnDetached({"zumblo-no-such-program"}));
    EXPECT_FALSE(DesktopHostOperations::spawnDetached({}));
}

TEST(HostOperations, WithoutAHostEverythingIsRefused) {
    // install hands back the host that was there, and the last line restores it for later tests in
    // the same process.
    auto previous = HostOperations::install(nullptr);
    LogCapture log;
    EXPECT_FALSE(HostOperations::getInstance().isPushAllowed());
    EXPECT_FALSE(HostOperations::getInstance().openUrl("https://example.org/"));
    EXPECT_TRUE(log.contains("no host"));
    HostOperations::install(previous);
}

}  // namespace
