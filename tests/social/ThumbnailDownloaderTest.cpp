/*
 * Runs picture downloads against the fixture's HTTP server and checks what the delegate hears,
 * what is left in the cache folders and what getSpriteFrameWithUrl() then returns. Downloads pass
 * through the same steps: delegate, then user id, address and row index, then startDownload(); the
 * answers arrive while the test steps the engine. The recording delegate is the shared witness, so
 * tests that expect silence first let the transfers run out and only then look at its list.
 */
#include "social/ThumbnailDownloader.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "engine/platform/Log.h"
#include "server/StaticFiles.h"
#include "social/PictureCache.h"
#include "social/PictureServerFixture.h"
#include "ui/Common.h"

namespace {

struct Report {
    std::string userId;
    int index;
    bool hasTexture;
};

class RecordingDelegate : public ThumbnailDownloaderDelegate {
public:
    void completionHandler(ThumbnailDownloader* downloader, int index) override {
        // The values are copied during the callback, so a report stays readable after its
        // downloader is gone.
        reports.push_back({downloader->getUserId(), index, downloader->getTexture() != nullptr});
    }
    std::vector<Report> reports;
};

class ThumbnailDownloaderTest : public PictureServerFixture {
protected:
    // Callers may drop the returned reference at once and still expect a report, so a download
    // under way must not depend on it.
    RefPtr<ThumbnailDownloader> start(const std::string& userId, const std::string& path, int index) {
        auto downloader = ThumbnailDownloader::create();
        downloader->setDelegate(&delegate);
        downloader->setUserIdAndUrlStr(userId, server.url(path), index);
        downloader->startDownload();
        return downloader;
    }
    std::vector<std::string> cachedFiles() const {
        std::vector<std::string> names;
        for (const char* folder : {"thumbnail", "imageCache"}) {
            // With the error code, a folder that was never made counts as empty instead of
            // throwing.
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(writable(folder), ec))
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    RecordingDelegate delegate;
};

TEST_F(ThumbnailDownloaderTest, TwoRowsWithOnePictureShareOneOwnerOnlyCacheFile) {
    std::string url = server.url("/pic/friend.png");
    EXPECT_FALSE(ThumbnailDownloader::getSpriteFrameWithUrl(url));
    start("1001", "/pic/friend.png", 0);
    start("1002", "/pic/friend.png", 3);
    ASSERT_TRUE(waitForHits("/pic/friend.png", 2));

    ASSERT_EQ(delegate.reports.size(), 2u);
    for (const Report& r : delegate.reports) {
        EXPECT_TRUE(r.hasTexture);
        // The answers may come in either order, so the index is matched by user id: 0 for "1001",
        // 3 for the other row.
        EXPECT_EQ(r.index, r.userId == "1001" ? 0 : 3);
    }
    // Comparing the whole list also catches a second copy or a leftover file in either folder.
    EXPECT_EQ(cachedFiles(), std::vector<std::string>{Common::md5(url)});
    EXPECT_EQ(FileUtils::readData(PictureCache::thumbnailPath(url)), picture);
    struct stat info {};
    ASSERT_EQ(stat(writable("thumbnail").c_str(), &info), 0);
    // The mask removes the file type bits; 0700 leaves access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    auto frame = ThumbnailDownloader::getSpriteFrameWithUrl(url);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->originalSize().width, 4);
    EXPECT_EQ(frame->originalSize().height, 3);
}

TEST_F(ThumbnailDownloaderTest, FailedOrUnreadableAnswersAreNeitherReportedNorCached) {
    LogCapture log;
    const struct {
        const char* path;
        // Tells which step turned the answer away: the transfer itself, or making a texture from
        // what arrived.
        const char* logged;
    } cases[] = {
        {"/broken.png", "response failed"},
        {"/missing.png", "response failed"},
        {"/cut.png", "response failed"},
        {"/text.png", "create texture fail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Three cases expect the same text, so a line left from the previous case would satisfy
        // the check below.
        log.clear();
        auto downloader = start("7", c.path, 1);
        ASSERT_TRUE(waitForHits(c.path, 1));
        EXPECT_TRUE(delegate.reports.empty());
        EXPECT_FALSE(downloader->getTexture());
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_FALSE(ThumbnailDownloader::getSpriteFrameWithUrl(server.url(c.path)));
    }
    EXPECT_TRUE(cachedFiles().empty());

    // A picture address naming a file of this device is refused.
    FileUtils::writeData(writable("local.png"), picture);
    auto local = ThumbnailDownloader::create();
    local->setDelegate(&delegate);
    // The file holds the fixture's good picture, so silence here cannot be put down to a failed
    // decode.
    local->setUserIdAndUrlStr("7", "file://" + writable("local.png"), 2);
    local->startDownload();
    // No server hit can be awaited for this address, so the test waits for the client to run
    // empty, then steps one more frame.
    stepUntil(engine, [] { return HttpClient::getInstance().pendingCount() == 0; });
    engine.step();
    EXPECT_TRUE(delegate.reports.empty());
    EXPECT_TRUE(cachedFiles().empty());
}

TEST_F(ThumbnailDownloaderTest, AnEmptyOrUnreadableCacheFileIsDroppedAndFetchedAgain) {
    for (const std::string content : {"", "garbage"}) {
        SCOPED_TRACE("cache file '" + content + "'");
        // The content's length, 0 or 7, gives again0.png and again7.png, so each pass has its own
        // address, cache file and hit count.
        std::string path = "/pic/again" + std::to_string(content.size()) + ".png";
        std::string cacheFile = PictureCache::thumbnailPath(server.url(path));
        ASSERT_TRUE(FileUtils::createDirectory(writable("thumbnail")));
        ASSERT_TRUE(FileUtils::writeText(cacheFile, content));

        EXPECT_FALSE(ThumbnailDownloader::getSpriteFrameWithUrl(server.url(path)));
        // Checked before the new download starts: the lookup itself must have removed the file.
        EXPECT_FALSE(FileUtils::isFileExist(cacheFile));
        start("9", path, 2);
        ASSERT_TRUE(waitForHits(path, 1));
        EXPECT_EQ(FileUtils::readData(cacheFile), picture);
        EXPECT_TRUE(ThumbnailDownloader::getSpriteFrameWithUrl(server.url(path)));
    }
}

TEST_F(ThumbnailDownloaderTest, AStoppedDownloadTellsNobody) {
    auto downloader = start("5", "/pic/late.png", 4);
    // Stopped before any frame is stepped, and the test's own reference goes next.
    downloader->stopDownload();
    downloader = nullptr;
    engine.steps(3);
    stepUntil(engine, [] { return HttpClient::getInstance().pendingCount() == 0; });
    // Extra frames give a late callback the chance to show itself before the list is checked.
    engine.steps(2);
    EXPECT_TRUE(delegate.reports.empty());
}

TEST_F(ThumbnailDownloaderTest, TheSimulatedFriendsPicturesLoadFromTheServedAssetTree) {
    StaticFiles::addRoutes(server.server(), std::string(ZUMBLO_BINARY_DIR) + "/assets");
    const int friends = 12;
    for (int i = 1; i <= friends; ++i) start(std::to_string(1000 + i), "/profile/friend_" + std::to_string(i) + ".png", i);
    // A report counts even without a texture, so the loop below checks each picture's frame as
    // well.
    ASSERT_TRUE(stepUntil(engine, [&] { return delegate.reports.size() == friends; }));
    for (int i = 1; i <= friends; ++i) {
        auto frame = ThumbnailDownloader::getSpriteFrameWithUrl(server.url("/profile/friend_" + std::to_string(i) + ".png"));
        ASSERT_TRUE(frame) << i;
        EXPECT_EQ(frame->originalSize().width, 100);
        EXPECT_EQ(frame->originalSize().height, 100);
    }
}

TEST_F(ThumbnailDownloaderTest, AListFreedBeforeTheAnswerHearsNothing) {
    struct List : RecordingDelegate {
        // As a member of the derived struct, the guard is destroyed before the reports it
        // protects.
        CallbackGuard guard;
    };
    auto list = std::make_unique<List>();
    auto downloader = ThumbnailDownloader::create();
    downloader->setDelegate(list.get(), list->guard);
    downloader->setUserIdAndUrlStr("8", server.url("/pic/freed.png"), 0);
    downloader->startDownload();
    downloader = nullptr;
    // The list goes before the engine is stepped, so the answer finds its owner gone.
    list.reset();
    LogCapture log;
    ASSERT_TRUE(waitForHits("/pic/freed.png", 1));
    // The list's reports went with it, so the log is what shows that the callback was held back.
    EXPECT_TRUE(log.contains("after its owner was gone"));
    // The picture is still kept for the next list.
    EXPECT_TRUE(ThumbnailDownloader::getSpriteFrameWithUrl(server.url("/pic/freed.png")));
}

}  // namespace
