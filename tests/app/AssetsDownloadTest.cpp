// The asset update against a loopback server that serves its tree through zumblo-server's file
// routes: the first start from the archive, later starts fetching only what changed, and the
// failures that must leave the live content as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/AssetServerFixture.h"
#include "engine/core/String.h"

namespace fs = std::filesystem;

namespace {

// A test arranges the served tree and, for a later start, the local copy, runs one update, then
// compares the requests, the reported codes and the files on disk. Tests that interrupt a transfer
// create the downloader themselves, so that they can stop or free it midway.
class AssetsDownloadTest : public AssetServerFixture {
protected:
    // Runs an update to its end (no game time passes); false when it never ends.
    bool runUpdate(RecordingDelegate& delegate) {
        // Lives only for this call, while the delegate belongs to the caller and outlives it; the
        // tests read the results from the delegate.
        AssetsDownload download(&delegate, root());
        download.startDownload();
        return stepUntilEnded(delegate);
    }
    // The limit is in real seconds. The first success or error counts as the end, so false means
    // that neither was reported in time.
    bool stepUntilEnded(const RecordingDelegate& delegate, double seconds = 10) {
        return waitFor([&] { return delegate.ended(); }, seconds);
    }
    // Files an update left in the asset directory besides the live ones.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        // With the error code a missing asset directory gives an empty list instead of an
        // exception.
        std::error_code ec;
        for (const auto& file : fs::recursive_directory_iterator(assetDir(), ec)) {
            std::string name = file.path().filename().string();
            // The archive counts as a leftover too: once an update has ended it has no place
            // beside the unpacked files.
            if (name.find(".download") != std::string::npos || name.find(".part-") != std::string::npos ||
                name == AssetsDownload::kArchiveName)
                found.push_back(name);
        }
        return found;
    }
    // Turns served names into request paths that can be compared with asked(): "config.plist"
    // becomes a slash, kServerPath and the name.
    std::vector<std::string> paths(std::initializer_list<const char*> names) const {
        std::vector<std::string> out;
        for (const char* name : names) out.push_back(servedPath(name));
        return out;
    }
};

// The writable directory is fresh and installServedTree() is not called, which is what makes this
// a first start.
TEST_F(AssetsDownloadTest, FirstStartUnpacksTheArchiveIntoAnOwnerOnlyDirectory) {
    RecordingDelegate delegate;
    ASSERT_TRUE(runUpdate(delegate));
    EXPECT_EQ(delegate.successes, 1);
    EXPECT_TRUE(delegate.errors.empty());
    EXPECT_EQ(asked(), paths({"assets.zip"}));  // no separate content file
    for (const char* sheet : kSheets)
        for (const char* extension : {".plist", ".pvr.ccz"})
            EXPECT_EQ(text(local(std::string(sheet) + extension)), text(servedDir() + sheet + extension)) << sheet;
    EXPECT_EQ(text(local("config.plist")), text(servedDir() + "config.plist"));
    EXPECT_TRUE(leftovers().empty());
    ASSERT_FALSE(delegate.progress.empty());
    EXPECT_EQ(delegate.progress.back(), 100);
    struct stat info {};
    ASSERT_EQ(::stat(assetDir().c_str(), &info), 0);
    // st_mode also holds the file type, so the mask keeps just the nine permission bits; 0700
    // leaves group and others with none.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(AssetsDownloadTest, LaterStartFetchesExactlyTheChangedPairWithProgressAcrossTheEntries) {
    installServedTree();
    serveSheet("play", "version 2");  // the third of four
    // Must follow serveSheet(): the listing takes its digests from the files as they are now.
    // Written earlier, it would announce version 1 and nothing would be fetched.
    writeServedConfig();
    RecordingDelegate delegate;
    ASSERT_TRUE(runUpdate(delegate));
    EXPECT_EQ(delegate.successes, 1);
    // The whole request list in order: the content file first, then the plist before its pixel
    // file, and nothing for the three sheets that are current.
    EXPECT_EQ(asked(), paths({"config.plist", "play.plist", "play.pvr.ccz"}));
    EXPECT_EQ(text(local("play.pvr.ccz")), "pixels of play version 2");
    EXPECT_EQ(text(local("play.plist")), "<plist>play version 2</plist>");
    EXPECT_TRUE(leftovers().empty());

    // The content file's own transfer counts as 0 (its entries are not known yet); then 25 % and
    // 50 % for the two current entries, the changed pair's transfers within 50..75 %, and 100 %.
    std::vector<int> p = delegate.progress;
    // Drops the leading zeros, however many the content file's transfer reported. If there is
    // nothing but zeros the list ends up empty and the next check stops the test.
    p.erase(p.begin(), std::find_if(p.begin(), p.end(), [](int v) { return v != 0; }));
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p[0], 25);
    EXPECT_EQ(p[1], 50);
    EXPECT_EQ(p.back(), 100);
    // Runs from the third value to the last but one, since the last is the 100 checked above. For
    // 25, 50, 60, 75, 100 it looks at 60 and 75.
    for (std::size_t i = 2; i + 1 < p.size(); ++i) {
        EXPECT_GE(p[i], 50);
        EXPECT_LE(p[i], 75);
    }
}

TEST_F(AssetsDownloadTest, CurrentContentFetchesOnlyTheContentFileWhateverTheCaseOfItsDigests) {
    struct Case {
        const char* name;
        // Applied to each digest before it is listed; an empty function leaves it as Common::md5()
        // wrote it.
        std::function<std::string(std::string)> md5;
    };
    auto lower = [](std::string hex) {
        // The lambda takes an unsigned char because tolower() is undefined for negative values
        // other than EOF.
        std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return std::tolower(c); });
        return hex;
    };
    for (const Case& c : {Case{"upper case", {}}, Case{"lower case", lower}}) {
        SCOPED_TRACE(c.name);
        // The listing is written before the tree is installed, so the local content file has the
        // same spelling of the digests as the served one.
        writeServedConfig(contentListing(c.md5));
        installServedTree();
        // The request log runs on through the whole test; without this the second case would also
        // see the first one's request.
        forgetAsked();
        RecordingDelegate delegate;
        ASSERT_TRUE(runUpdate(delegate));
        EXPECT_EQ(delegate.successes, 1);
        EXPECT_EQ(asked(), paths({"config.plist"}));
    }
}

TEST_F(AssetsDownloadTest, ContentWithoutAnAssetsListSucceedsAtOnce) {
    installServedTree();
    RefPtr<Dictionary> content = contentListing();
    // The content tables stay, so the file is still accepted as content; there are just no sheets
    // to compare.
    content->removeObjectForKey("assets");
    writeServedConfig(content);
    RecordingDelegate delegate;
    ASSERT_TRUE(runUpdate(delegate));
    EXPECT_EQ(delegate.successes, 1);
    EXPECT_EQ(asked(), paths({"config.plist"}));
}

// Whatever goes wrong with a later start's downloads, the live content stays as it was: the
// content file and every sheet pair whole, and no staging files behind.
TEST_F(AssetsDownloadTest, AFailedDownloadLeavesTheLiveContentAsItWas) {
    using httplib::Request;
    using httplib::Response;
    // One failure: the served file whose answer is replaced, the replacement, and the code the
    // delegate must get.
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const Request&, Response&)> handler;
        int error;
    };
    // The expected codes fall into two groups. A bad status, a cut transfer or a digest that
    // doesn't match is a transfer error; a content file that arrives whole but can't be used is a
    // content error.
    const Case cases[] = {
        {"a 500 page for the content file", "config.plist",
         [](const Request&, Response& r) { r.status = 500, r.set_content("<html>Internal error</html>", "text/html"); },
         AssetsDownload::kTransferError},
        {"an error page sent as 200", "config.plist",
         [](const Request&, Response& r) { r.set_content("<html>Down for maintenance</html>", "text/html"); },
         AssetsDownload::kContentError},
        {"a property list without the content tables", "config.plist",
         [](const Request&, Response& r) { r.set_content(PlistWriter::document(Dictionary::create().get()), "text/xml"); },
         AssetsDownload::kContentError},
        {"a truncated sheet", "play.pvr.ccz",
         [](const Request&, Response& r) {
             // Announces 5000 bytes, sends 9 and then returns false, which cuts the connection, so
             // the client sees a body shorter than its declared length.
             r.set_content_provider(5000, "application/octet-stream", [](std::size_t, std::size_t, httplib::DataSink& sink) {
                 sink.write("pixels of", 9);
                 return false;
             });
         },
         AssetsDownload::kTransferError},
        {"a sheet that is not the announced one", "play.pvr.ccz",
         [](const Request&, Response& r) { r.set_content("pixels of play version 3", "application/octet-stream"); },
         AssetsDownload::kTransferError},
        {"a missing sheet", "play.plist",
         [](const Request&, Response& r) { r.status = 404; }, AssetsDownload::kTransferError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to version 1 on both sides, as the case before left version 2 on the server.
        serveSheet("play", "version 1");
        writeServedConfig();
        installServedTree();
        std::string liveConfig = text(local("config.plist"));
        // Version 2 is now served and announced while version 1 is live, so the update has to
        // fetch the play pair. The case that answers with version 3 therefore fails on its digest.
        serveSheet("play", "version 2");
        writeServedConfig();
        answer(c.file, c.handler);
        RecordingDelegate delegate;
        ASSERT_TRUE(runUpdate(delegate));
        // The pre-routing hook treats an empty handler as none, so the path serves its file again
        // for the next case.
        answer(c.file, nullptr);
        EXPECT_EQ(delegate.successes, 0);
        EXPECT_EQ(delegate.errors, std::vector<int>{c.error});
        if (std::string(c.file) == "config.plist") {
            EXPECT_EQ(text(local("config.plist")), liveConfig);
        }
        // Both files are checked whichever one failed: a new plist beside old pixels would be a
        // broken pair.
        EXPECT_EQ(text(local("play.plist")), "<plist>play version 1</plist>");
        EXPECT_EQ(text(local("play.pvr.ccz")), "pixels of play version 1");
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(leftovers().empty()) << leftovers().front();
    }
}

// Names that would write outside the asset directory (or anywhere unexpected) end the unpacking
// with error 1 before anything is written there; the content file never goes live, so the next
// start fetches the archive again.
TEST_F(AssetsDownloadTest, ArchiveEntriesThatWouldLeaveTheAssetDirectoryAreRefused) {
    TempDirectory outside;
    const std::string absolute = outside.file("absolute.txt");
    struct Case {
        std::string entry;
        std::string wouldLand;  // where a careless unpacker would write it ("" = nowhere to check)
    };
    // The first two names resolve to the same place: from the asset directory one step up is the
    // writable directory, and "sheets/.." merely cancels itself before the second step up.
    const Case cases[] = {
        {"../escaped.txt", writable_.file("escaped.txt")},
        {"sheets/../../escaped.txt", writable_.file("escaped.txt")},
        {absolute, absolute},
        {"..\\escaped.txt", ""},
        {"C:escaped.txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::error_code ec;
        // Without a local content file each case is a first start again and takes the archive.
        fs::remove_all(assetDir(), ec);
        // The bad entry comes last in the archive, after the content file and the sheets.
        writeServedArchive({{c.entry, "written where it must not be"}});
        RecordingDelegate delegate;
        ASSERT_TRUE(runUpdate(delegate));
        EXPECT_EQ(delegate.errors, std::vector<int>{AssetsDownload::kTransferError});
        if (!c.wouldLand.empty()) {
            EXPECT_FALSE(fs::exists(c.wouldLand));
        }
        EXPECT_FALSE(fs::exists(local("config.plist")));
        EXPECT_TRUE(leftovers().empty());
        // Catches the backslash and drive-letter names, which a POSIX file system would take as
        // plain file names inside the asset directory.
        for (const auto& file : fs::directory_iterator(assetDir()))
            EXPECT_EQ(file.path().filename().string().find("escaped"), std::string::npos);
    }
}

TEST_F(AssetsDownloadTest, AnArchiveEntryLargerThanTheCapIsRefused) {
    // One byte over the cap. Zeros deflate very well, so the archive itself stays small and it is
    // the unpacked size that is too large.
    writeServedArchive({{"huge.pvr.ccz", std::string(AssetsDownload::kMaxFileBytes + 1, '\0')}});
    RecordingDelegate delegate;
    ASSERT_TRUE(runUpdate(delegate));
    EXPECT_EQ(delegate.errors, std::vector<int>{AssetsDownload::kTransferError});
    EXPECT_FALSE(fs::exists(local("huge.pvr.ccz")));
    // The content file is the archive's first entry and the huge one its last, so this also shows
    // that the content file is not put in place ahead of the rest.
    EXPECT_FALSE(fs::exists(local("config.plist")));
}

TEST_F(AssetsDownloadTest, AnArchiveWhoseContentFileHasNoTablesLeavesNoContentFile) {
    // A well-formed property list, but with an empty dictionary.
    FileUtils::writeText(servedDir() + "config.plist", PlistWriter::document(Dictionary::create().get()));
    // The archive holds copies of the served files, so the one built in SetUp() still has the full
    // content file and must be rebuilt.
    writeServedArchive();
    RecordingDelegate delegate;
    ASSERT_TRUE(runUpdate(delegate));
    EXPECT_EQ(delegate.errors, std::vector<int>{AssetsDownload::kContentError});
    EXPECT_FALSE(fs::exists(local("config.plist")));
    // The next start still counts as a first one. No update is started here, so no delegate is
    // needed.
    EXPECT_TRUE(AssetsDownload(nullptr, root()).checkFirstDownLoad());
}

TEST_F(AssetsDownloadTest, SheetNamesThatWouldLeaveTheAssetDirectoryAreRefused) {
    installServedTree();
    for (const char* name : {"../escaped", "/tmp/escaped", "sheets\\escaped", "C:escaped", ""}) {
        SCOPED_TRACE(name);
        RefPtr<Dictionary> content = contentListing();
        // Entry 0 is the "common" sheet. Its digests stay right, so the name is the only reason to
        // refuse it.
        content->arrayForKey("assets")->dictionaryAtIndex(0)->setText("name", name);
        writeServedConfig(content);
        forgetAsked();
        RecordingDelegate delegate;
        ASSERT_TRUE(runUpdate(delegate));
        EXPECT_EQ(delegate.errors, std::vector<int>{AssetsDownload::kTransferError});
        // The name is refused before a request is made for it, and the update ends there without
        // going on to the other sheets.
        EXPECT_EQ(asked(), paths({"config.plist"}));
    }
}

TEST_F(AssetsDownloadTest, StoppingMidTransferEndsWithErrorOneAndLeavesNoArchive) {
    holdTransfer("assets.zip");
    RecordingDelegate delegate;
    AssetsDownload download(&delegate, root());
    download.startDownload();
    // Stops only once the server has sent its first bytes, so the stop meets a running transfer
    // and not one still to be opened.
    ASSERT_TRUE(stepUntil(harness_, [&] { return started_.load(); }));
    download.stopDownload();
    // Nothing releases the held transfer, so an end within 5 seconds has to come from the stop.
    ASSERT_TRUE(stepUntilEnded(delegate, 5));
    EXPECT_TRUE(download.isCanceled());
    EXPECT_EQ(delegate.errors, std::vector<int>{AssetsDownload::kTransferError});
    EXPECT_TRUE(leftovers().empty());
}

// A downloader freed mid-transfer (the splash retries or leaves) waits for its worker, so no
// later worker meets it in the asset directory, and nothing reaches its delegate afterwards.
TEST_F(AssetsDownloadTest, FreeingTheDownloaderMidTransferEndsItsWorkerAndReportsNothing) {
    holdTransfer("assets.zip");
    // On the heap so that the downloader can be freed at a chosen point while the delegate stays
    // alive to be checked.
    auto delegate = std::make_unique<RecordingDelegate>();
    auto download = std::make_unique<AssetsDownload>(delegate.get(), root());
    download->startDownload();
    ASSERT_TRUE(stepUntil(harness_, [&] { return started_.load(); }));
    auto before = std::chrono::steady_clock::now();
    download.reset();
    // The server holds this transfer until it is released or the server stops, and neither happens
    // here. A quick return means the free broke the transfer off instead of waiting for its end.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    // A few more frames, so that a report still queued for the main thread would arrive and be
    // noticed.
    harness_.steps(3);
    EXPECT_FALSE(delegate->ended());
    EXPECT_TRUE(leftovers().empty());
}

} // namespace
