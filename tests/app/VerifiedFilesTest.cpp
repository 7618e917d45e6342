// The record of sheets that passed their MD5 check: an unchanged file is not read again, any
// change brings a new check, and a damaged record only costs a check.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/AssetsDownload.h"
#include "app/VerifiedFiles.h"
#include "engine/platform/Log.h"
#include "support/TempDirectory.h"
#include "ui/Common.h"

namespace fs = std::filesystem;

namespace {

// Each case gets its own temporary directory, sheet and record path. The members initialise in
// declaration order, so dir must stay first because the two paths are built from it.
class VerifiedFilesTest : public ::testing::Test {
public:  // the cases' changes reach the fixture's file
    TempDirectory dir;
    std::string sheet = dir.file("play.pvr.ccz");
    std::string record = dir.file("verified");
    std::string digest = Common::md5("sheet pixels");
    // Counts calls of the checker passed to VerifiedFiles, so a test can tell an answer taken from
    // the record (no increase) from one that needed a real check.
    int hashes = 0;

    void SetUp() override { write(sheet, "sheet pixels"); }
    static void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    VerifiedFiles fresh() {
        // The checker wraps the real MD5 comparison and adds the count. It captures the fixture by
        // pointer, so the returned object must not outlive the test.
        VerifiedFiles files(record, [this](const std::string& path, const std::string& expected) {
            ++hashes;
            return AssetsDownload::isCorrectMD5(path, expected);
        });
        files.load();
        return files;
    }
    // A check that passed, kept on disk, as a previous start leaves it.
    void passOnce() {
        // The verdict reaches later instances only through save() and the record file, since this
        // object ends with the function. Zeroing the counter afterwards leaves the caller counting
        // only its own checks.
        VerifiedFiles files = fresh();
        ASSERT_TRUE(files.isCorrect(sheet, digest));
        ASSERT_TRUE(files.save());
        hashes = 0;
    }
    void shiftMtime(std::chrono::seconds by) { fs::last_write_time(sheet, fs::last_write_time(sheet) + by); }
};

TEST_F(VerifiedFilesTest, AnUnchangedFileIsNotReadAgainWhateverTheCaseOfItsDigest) {
    passOnce();
    VerifiedFiles files = fresh();
    EXPECT_TRUE(files.isCorrect(sheet, digest));
    std::string lower = digest;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(files.isCorrect(sheet, lower));
    EXPECT_EQ(hashes, 0);
}

TEST_F(VerifiedFilesTest, AChangedFileOrAnotherDigestIsCheckedAgain) {
    struct Case {
        const char* what;
        std::function<void(VerifiedFilesTest&)> change;
        std::string expected;  // empty: the original digest
        bool correct;
    };
    const Case cases[] = {
        {"same size, other content, new mtime",
         [](VerifiedFilesTest& t) {
             // Both texts are 12 bytes long, so the size cannot reveal this change. The explicit
             // shift of 5 seconds guarantees a new mtime even if the two writes fall within one
             // tick of the file system's clock.
             write(t.sheet, "sheet pixelz");
             t.shiftMtime(std::chrono::seconds(5));
         },
         "", false},
        {"only the mtime", [](VerifiedFilesTest& t) { t.shiftMtime(std::chrono::seconds(-60)); }, "", true},
        {"longer", [](VerifiedFilesTest& t) { write(t.sheet, "sheet pixels and more"); }, "", false},
        {"another digest announced", [](VerifiedFilesTest&) {}, Common::md5("other"), false},
        {"file removed", [](VerifiedFilesTest& t) { fs::remove(t.sheet); }, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have rewritten or removed the sheet, and passOnce() needs the
        // original content to pass.
        write(sheet, "sheet pixels");
        passOnce();
        c.change(*this);
        std::string expected = c.expected.empty() ? digest : c.expected;
        VerifiedFiles files = fresh();
        EXPECT_EQ(files.isCorrect(sheet, expected), c.correct);
        EXPECT_EQ(hashes, 1);
        // A failed check is never remembered: it is made again.
        ASSERT_TRUE(files.save());
        VerifiedFiles again = fresh();
        EXPECT_EQ(again.isCorrect(sheet, expected), c.correct);
        // The counter runs on from the first check. A passed one was saved, so it stays at 1; a
        // failed one runs the checker again and makes it 2.
        EXPECT_EQ(hashes, c.correct ? 1 : 2);
    }
}

TEST_F(VerifiedFilesTest, ADamagedRecordIsLoggedIgnoredAndReplaced) {
    // A well-formed line holds digest, size, mtime and path and ends in a newline; 12 is the
    // length of "sheet pixels". The cases below each break one part of it.
    const std::string valid = digest + " 12 1 " + sheet + "\n";
    const std::string cases[] = {
        "garbage",
        digest + " 12 1 " + sheet,                       // cut short
        digest.substr(1) + "0x 12 1 " + sheet + "\n",    // not a digest
        digest + " -12 1 " + sheet + "\n",                // negative size
        digest + " 12 99999999999999999999 " + sheet + "\n",  // out of range
        digest + " 12 1\n",                               // no path
        [&] {  // longer than a record may be
            std::string big;
            while (big.size() <= VerifiedFiles::kMaxRecordBytes) big += valid;
            return big;
        }(),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        write(record, text);
        hashes = 0;
        // The capture has to exist before fresh(), because the damage is reported while the record
        // loads.
        LogCapture log;
        VerifiedFiles files = fresh();
        EXPECT_TRUE(log.contains("damaged"));
        EXPECT_TRUE(files.isCorrect(sheet, digest));
        EXPECT_EQ(hashes, 1);
        ASSERT_TRUE(files.save());
        VerifiedFiles next = fresh();
        EXPECT_TRUE(next.isCorrect(sheet, digest));
        // Still 1: the second instance answered from the record that save() wrote over the damaged
        // one.
        EXPECT_EQ(hashes, 1);
    }
}

} // namespace
