// Damaged files under a running game: the asset archive arriving corrupt, the service's database
// and the game's user defaults damaged between two runs. Each is refused with a log line and a
// way on; nothing the player had on the service is lost.
#include "fault/FaultJourney.h"
#include "app/MainScene.h"
#include "engine/platform/Log.h"

namespace {

namespace fs = std::filesystem;

// Each test works in the fixture's one writable directory, so what one run leaves there is what
// the next run opens. To damage a stored file, a test first ends the run that uses it, overwrites
// bytes in place and starts again. The archive is harmed on its way instead, by the server's route
// while `damagedArchive_` is set.
class DamagedFilesJourney : public FaultJourney {
protected:
    static void overwrite(const std::string& path, std::size_t at, const std::string& bytes) {
        // Opening with both in and out keeps the existing content, so bytes outside the written
        // range survive; a missing file fails to open instead of being created.
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        ASSERT_TRUE(file) << path;
        file.seekp(static_cast<std::streamoff>(at));
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::string> filesStartingWith(const std::string& stem) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            if (entry.path().filename().string().rfind(stem, 0) == 0) found.push_back(entry.path().string());
        return found;
    }
};

TEST_F(DamagedFilesJourney, ACorruptArchiveShowsTheAlertAndLeavesNoContentUntilAGoodOneArrives) {
    damagedArchive_ = true;
    LogCapture log;
    launch();
    ASSERT_TRUE(playUntil([&] { return alertsShown_ >= 2; }, 120)) << "the retry alert comes back while the archive is bad";
    EXPECT_FALSE(fs::exists(dir_.file("assets/config.plist")));
    EXPECT_TRUE(log.contains("assets.zip uncompress error"));
    EXPECT_EQ(shown<MainScene>(), nullptr);
    damagedArchive_ = false;
    ASSERT_TRUE(playGames(1));
    EXPECT_TRUE(fs::exists(dir_.file("assets/config.plist")));
    EXPECT_EQ(serviceRecord(), gameRecord());
}

TEST_F(DamagedFilesJourney, ADamagedDatabaseIsKeptAsideAndTheGameGoesOnWithANewOne) {
    launch();
    ASSERT_TRUE(playGames(1));
    const Record before = serviceRecord();
    quitGame();
    stopService();
    const std::string bytes = readAll(databasePath());
    // These 100 bytes are exactly SQLite's file header. Everything from byte 100 on stays, which
    // is why the kept copy is compared from there.
    overwrite(databasePath(), 0, std::string(100, '\x5a'));

    openService();
    std::vector<std::string> kept = filesStartingWith("game_service.db.damaged-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readAll(kept.front()).substr(100), bytes.substr(100)) << "the damaged file is kept as it was";
    EXPECT_GT(before.exp, 0);

    // The service must be open by now: launch() takes the asset address from `server_`.
    restartGame();
    ASSERT_TRUE(playGames(1)) << "a new account on the new database plays";
    EXPECT_EQ(serviceRecord(), gameRecord());
}

TEST_F(DamagedFilesJourney, DamagedUserDefaultsAreKeptAsideAndTheLoginOpensTheSameRecord) {
    launch();
    ASSERT_TRUE(playGames(1));
    const Record before = serviceRecord();
    quitGame();
    const std::string path = dir_.file("UserDefault.plist");
    ASSERT_TRUE(fs::exists(path));
    overwrite(path, 0, "<?xml <<<< not a property list");

    LogCapture log;
    restartGame();
    ASSERT_TRUE(playUntil([] { return shown<IntroLayer>() != nullptr; }, 600));
    ASSERT_TRUE(settle());
    // Compared before the next game, which would change the record.
    EXPECT_EQ(gameRecord(), before) << "the device's account holds the whole record";
    EXPECT_FALSE(filesStartingWith("UserDefault_unreadable_").empty());
    EXPECT_TRUE(log.contains("unreadable"));
    ASSERT_TRUE(playGames(1));
    EXPECT_EQ(serviceRecord(), gameRecord());
    // Growth over the earlier exp rules out two records that agree only because both started again
    // from zero.
    EXPECT_GT(serviceRecord().exp, before.exp);
}

} // namespace
