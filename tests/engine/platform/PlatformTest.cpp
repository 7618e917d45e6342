/*
 * Covers the platform services: stored user defaults, file lookup along search paths, and
 * notifications. These are process-wide singletons, so the tests restore what they change. The
 * WritableDirectory fixture points the writable path at a temporary folder and resets UserDefault
 * before and after each test, which keeps values from leaking between tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/core/String.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/platform/UserDefault.h"
#include "support/TempDirectory.h"

namespace {

class WritableDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = FileUtils::getInstance().getWritablePath();
        FileUtils::getInstance().setWritablePath(dir_.path());
        // Follows the path change, so values loaded earlier are dropped and the next read uses the
        // temporary folder.
        UserDefault::getInstance().reset();
    }
    void TearDown() override {
        UserDefault::getInstance().reset();
        FileUtils::getInstance().setWritablePath(saved_);
    }
    TempDirectory dir_;
    std::string saved_;
};

} // namespace

TEST_F(WritableDirectory, UserDefaultSurvivesARestartInAnOwnerOnlyFile) {
    auto& defaults = UserDefault::getInstance();
    // The value contains characters that are special in XML, so it comes back intact only if they
    // are escaped in the file.
    defaults.setStringForKey("access_token", "secret<&>");
    defaults.setIntegerForKey("Refusal", 20261222);
    defaults.setBoolForKey("flag", true);
    ASSERT_TRUE(defaults.flush());

    struct stat st {};
    ASSERT_EQ(stat(defaults.filePath().c_str(), &st), 0);
    // The mask removes the file-type bits, leaving read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    defaults.reset();  // as a new process would
    EXPECT_EQ(defaults.getStringForKey("access_token"), "secret<&>");
    EXPECT_EQ(defaults.getIntegerForKey("Refusal"), 20261222);
    EXPECT_TRUE(defaults.getBoolForKey("flag"));
    EXPECT_EQ(defaults.getStringForKey("absent", "none"), "none");
}

TEST_F(WritableDirectory, DamagedUserDefaultsStartEmptyWithALogLine) {
    ASSERT_TRUE(FileUtils::writeText(UserDefault::getInstance().filePath(), "<plist><dict><key>x"));
    // Must exist before the first read: the file is loaded by the get below, and that is when the
    // line is logged.
    LogCapture log;
    EXPECT_EQ(UserDefault::getInstance().getStringForKey("x"), "");
    EXPECT_TRUE(log.contains("unreadable"));
}

TEST_F(WritableDirectory, FilesAreFoundAlongSearchPathsInOrder) {
    auto& files = FileUtils::getInstance();
    // Search paths belong to the shared instance, so they are put back at the end.
    auto saved = files.searchPaths();
    ASSERT_TRUE(FileUtils::createDirectory(dir_.file("a")));
    ASSERT_TRUE(FileUtils::createDirectory(dir_.file("b/sub")));
    ASSERT_TRUE(FileUtils::writeText(dir_.file("a/x.txt"), "from a"));
    ASSERT_TRUE(FileUtils::writeText(dir_.file("b/x.txt"), "from b"));
    ASSERT_TRUE(FileUtils::writeText(dir_.file("b/sub/y.txt"), "y"));
    files.setSearchPaths({dir_.file("a"), dir_.file("b")});
    // Both folders hold x.txt; a is listed first, so its copy wins.
    EXPECT_EQ(*FileUtils::readText(files.fullPathForFilename("x.txt")), "from a");
    EXPECT_EQ(files.fullPathForFilename("sub/y.txt"), dir_.file("b") + "/sub/y.txt");
    EXPECT_EQ(files.fullPathForFilename("missing.txt"), "");
    files.setSearchPaths(saved);
}

TEST(NotificationCenter, ObserversRemovedWhilePostingAreNotCalled) {
    auto& center = NotificationCenter::getInstance();
    int a = 0, b = 0, c = 0;
    // Only their addresses are used, as observer identities; the values are never read.
    int ta, tb, tc;
    // During the first post this removes tb before its turn and then itself. The first post thus
    // counts a and c, the second only c, giving 1, 0 and 2.
    center.addObserver(&ta, "EnterForeground", [&](Ref*) {
        ++a;
        center.removeObserver(&tb, "EnterForeground");
        center.removeAllObservers(&ta);
    });
    center.addObserver(&tb, "EnterForeground", [&](Ref*) { ++b; });
    center.addObserver(&tc, "EnterForeground", [&](Ref* object) {
        ++c;
        EXPECT_EQ(static_cast<String*>(object)->str(), "5");
    });
    auto minutes = String::create("5");
    center.postNotification("EnterForeground", minutes.get());
    center.postNotification("EnterForeground", minutes.get());
    // A different name, so none of the observers is called.
    center.postNotification("EnterBackground");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 2);
    // Returns how many registrations were removed, and leaves the shared center without observers
    // from this test.
    EXPECT_EQ(center.removeAllObservers(&tc), 1);
}
