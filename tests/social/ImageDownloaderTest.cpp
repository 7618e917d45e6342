/*
 * Checks how pictures are fetched, cached and reported, against a local picture server that counts
 * its hits. A download is started by creatWithUrl(), moves on while the engine steps, and ends in
 * one call to the delegate, whose record the tests compare. A usable cache file shortens that path
 * to a report inside creatWithUrl() itself. The last test covers the naming rule for cache files
 * without any download.
 */
#include "social/ImageDownloader.h"

#include <vector>

#include "engine/platform/Log.h"
#include "social/PictureCache.h"
#include "social/PictureServerFixture.h"
#include "ui/Common.h"

namespace {

class RecordingDelegate : public ImageDownloaderDelegate {
public:
    // The width has to be read during the call: the downloader no longer offers the image
    // afterwards, as the first test checks.
    void completionHandler(ImageDownloader* downloader) override {
        const Image* image = downloader->getImage();
        widths.push_back(image ? image->width : 0);
    }
    std::vector<int> widths;  // 0 for a report without a picture
};

class ImageDownloaderTest : public PictureServerFixture {
protected:
    RecordingDelegate delegate;
};

TEST_F(ImageDownloaderTest, DownloadsOnceThenDeliversFromTheCacheInsideTheCall) {
    std::string url = server.url("/pic/event_welcome.png");
    auto first = ImageDownloader::creatWithUrl(url, &delegate);
    EXPECT_TRUE(delegate.widths.empty());
    ASSERT_TRUE(waitForHits("/pic/event_welcome.png", 1));
    // A list with one entry: one report, of a picture 4 pixels wide.
    EXPECT_EQ(delegate.widths, std::vector<int>{4});
    EXPECT_EQ(first->getCachePath(), writable("imageCache/" + Common::md5(url) + ".png"));
    EXPECT_EQ(FileUtils::readData(first->getCachePath()), picture);
    EXPECT_FALSE(first->getImage());

    auto second = ImageDownloader::creatWithUrl(url, &delegate);
    // No engine step has run since the call, so the second 4 can only have been delivered inside
    // it.
    EXPECT_EQ(delegate.widths, (std::vector<int>{4, 4}));
    engine.steps(2);
    EXPECT_EQ(hits("/pic/event_welcome.png"), 1);
}

TEST_F(ImageDownloaderTest, AnEmptyOrUnreadableCacheFileIsDownloadedAgain) {
    for (const std::string content : {"", "garbage"}) {
        SCOPED_TRACE("cache file '" + content + "'");
        // The content's length goes into the path, so each round has its own URL, cache file and
        // hit count: "garbage" gives /pic/notice7.png.
        std::string path = "/pic/notice" + std::to_string(content.size()) + ".png";
        std::string cacheFile = PictureCache::imagePath(server.url(path));
        ASSERT_TRUE(FileUtils::writeText(cacheFile, content));
        delegate.widths.clear();
        // The returned pointer is dropped at once; the download must finish without the caller
        // holding it.
        ImageDownloader::creatWithUrl(server.url(path), &delegate);
        EXPECT_TRUE(delegate.widths.empty());
        ASSERT_TRUE(waitForHits(path, 1));
        EXPECT_EQ(delegate.widths, std::vector<int>{4});
        EXPECT_EQ(FileUtils::readData(cacheFile), picture);
    }
}

TEST_F(ImageDownloaderTest, FailedAnswersReportWithoutAPictureAndCacheNothing) {
    for (const char* path : {"/broken.png", "/missing.png", "/cut.png", "/text.png"}) {
        SCOPED_TRACE(path);
        delegate.widths.clear();
        auto downloader = ImageDownloader::creatWithUrl(server.url(path), &delegate);
        ASSERT_TRUE(waitForHits(path, 1));
        // One report with no image, as opposed to an empty list, which would mean no report at
        // all.
        EXPECT_EQ(delegate.widths, std::vector<int>{0});
        EXPECT_FALSE(FileUtils::isFileExist(downloader->getCachePath()));
    }
}

TEST_F(ImageDownloaderTest, ACancelledDownloadTellsNobody) {
    auto downloader = ImageDownloader::creatWithUrl(server.url("/pic/gone.png"), &delegate);
    downloader->cancel();
    downloader = nullptr;
    // Waits until the HTTP client has nothing pending, so a late report would have had its chance
    // to show up.
    stepUntil(engine, [] { return HttpClient::getInstance().pendingCount() == 0; });
    engine.steps(2);
    EXPECT_TRUE(delegate.widths.empty());
}

TEST_F(ImageDownloaderTest, AScreenFreedBeforeTheAnswerHearsNothing) {
    // The guard lives inside the screen, so destroying the screen also ends the permission to call
    // it back.
    struct Screen : RecordingDelegate {
        CallbackGuard guard;
    };
    auto screen = std::make_unique<Screen>();
    ImageDownloader::creatWithUrl(server.url("/pic/freed.png"), screen.get(), screen->guard);
    screen.reset();
    LogCapture log;
    ASSERT_TRUE(waitForHits("/pic/freed.png", 1));
    EXPECT_TRUE(log.contains("after its owner was gone"));
    // The picture is kept although nobody was told, so a later screen can use it.
    EXPECT_TRUE(FileUtils::isFileExist(PictureCache::imagePath(server.url("/pic/freed.png"))));
}

TEST(PictureCacheTest, KeepsOnlyShortPlainExtensions) {
    const struct {
        const char* url;
        const char* extension;
    } cases[] = {
        {"http://h/a.png", "png"},
        {"http://h/a.JPEG", "JPEG"},
        {"http://h/a.webp1", "webp1"},
        {"http://h/a", ""},
        {"http://h/a.", ""},
        {"http://host.com/pic", ""},
        {"http://h/a.png?size=2", ""},
        {"http://h/a.abcdef", ""},
        {"http://h/a.x/../../../etc", ""},
        {"http://h/a.p%2F", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(PictureCache::safeExtension(c.url), c.extension);
        std::string name = PictureCache::imagePath(c.url);
        EXPECT_EQ(name.substr(name.rfind('/') + 1), Common::md5(c.url) + "." + c.extension);
    }
}

}  // namespace
