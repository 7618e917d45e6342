#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/AssetsDownloadDelegate.h"
#include "app/VerifiedFiles.h"
#include "engine/core/Dictionary.h"
#include "engine/core/Ref.h"

class Array;
class HttpRequest;

// Brings the downloadable content up to date: "config.plist" and the sprite sheets it lists, in
// the asset directory (writable directory + "assets/"). The first start fetches "assets.zip" and
// unpacks it; later starts fetch "config.plist" and only the sheet pairs whose MD5 differs. All
// network and file work runs on one worker thread; its messages reach the delegate on the main
// thread, drained every frame.
//
// Nothing fetched replaces a live file before it is known good: a download lands in a staging
// file and is moved into place only after a complete 200 answer and, for "config.plist", a parse
// that finds the content tables, for a sheet pair, the MD5 of both files. Archive entries and
// sheet names that would leave the asset directory are refused.
class AssetsDownload {
public:
    enum State { kFetchArchive = 1, kFetchConfig = 2, kCheckEntry = 3, kFetchPlist = 4, kFetchPvr = 5, kEnded = 6 };
    enum ErrorCode { kFileError = 0, kTransferError = 1, kContentError = 4 };

    static constexpr const char* kServerPath = "assets/ver1.5/";
    static constexpr const char* kArchiveName = "assets.zip";
    static constexpr const char* kConfigName = "config.plist";
    // In the writable directory: the sheets that passed their check, so unchanged ones are not
    // hashed again on every start.
    static constexpr const char* kVerifiedName = "verified-sheets";
    // Caps on what one update may bring.
    static constexpr std::int64_t kMaxArchiveBytes = 256LL * 1024 * 1024;
    static constexpr std::int64_t kMaxFileBytes = 64LL * 1024 * 1024;
    static constexpr std::int64_t kMaxUnpackedBytes = 512LL * 1024 * 1024;
    static constexpr unsigned kMaxArchiveEntries = 4096;

    // `serverRoot` is the asset server's root address ("http://host:port/"); files are fetched
    // from it + kServerPath. Nothing starts before startDownload().
    AssetsDownload(AssetsDownloadDelegate* delegate, std::string serverRoot);
    // Cancels a running update and waits for its worker to end; undelivered messages are dropped.
    virtual ~AssetsDownload();
    AssetsDownload(const AssetsDownload&) = delete;
    AssetsDownload& operator=(const AssetsDownload&) = delete;

    // True when the asset directory holds no "config.plist" (the archive is needed).
    virtual bool checkFirstDownLoad() const;
    // Starts the worker: the archive on a first start, else the content file and the sheets.
    virtual void startDownload();
    // Thread-safe. Ends a running transfer or unpacking; the worker reports error 1.
    virtual void stopDownload();
    bool isCanceled() const { return cancelled_; }
    // Thread-safe. The worker has started and not yet ended (its last message is queued once this
    // turns false).
    bool isWorking() const { return working_; }

    const std::string& assetDirectory() const { return assetDirectory_; }
    const std::string& baseAddress() const { return baseAddress_; }

    // The file's MD5 as 32 hexadecimal digits equals `expected` (digits compared without regard
    // to case). A file that cannot be read logs "file open error : <path>" and gives false.
    static bool isCorrectMD5(const std::string& path, const std::string& expected);
    // Creates the directory owner-only (0700), or narrows an existing one to that; true when it
    // exists afterwards.
    static bool createDirectory(const std::string& path);
    // A content file that the game can use: a property list holding the content tables. Null
    // (and logged) otherwise.
    static RefPtr<Dictionary> readContentFile(const std::string& path);
    // A name from downloaded content that stays inside the asset directory: relative, no "..",
    // no backslash, no drive letter.
    static bool isSafeName(const std::string& name);

    // One GET of `address` into `localPath`: true only for a complete 200 answer, which then
    // stands at `localPath`; otherwise no file is left there. Error 0 when the file cannot be
    // created.
    bool downLoad(const std::string& address, const std::string& localPath, std::int64_t maxBytes = kMaxFileBytes);
    // Unpacks a zip archive into the directory: entries are written beside their place and moved
    // into it whole; "config.plist" comes last, so an archive that fails half-way leaves none.
    bool uncompress(const std::string& archivePath, const std::string& directory);

private:
    enum class Kind { Success = 0, Progress = 2, Error = 3 };
    struct Message {
        Kind kind;
        int value;  // percentage or error code
        State state;
        int index;
        int total;
    };
    // Registered with the scheduler; delivers the messages every frame.
    class Helper : public Ref {
    public:
        explicit Helper(AssetsDownload& owner) : owner_(owner) {}
        void update(float) { owner_.deliverMessages(); }

    private:
        AssetsDownload& owner_;
    };

    // ---- worker
    void run();
    void fetchArchive();
    void fetchConfig();
    void checkEntry();
    void fetchSheetFile(const char* extension, const char* md5Key, State next);
    void fail(int code, const std::string& line);
    void post(Kind kind, int value);
    void postTransferProgress(std::int64_t received, std::int64_t expected);
    // Every entry of the archive into `base`; the content file is left at `configStaged`.
    bool unpackAll(const std::string& archivePath, const std::string& base, std::string& configStaged);
    bool unpackEntry(void* archive, const std::string& name, const std::string& target, std::int64_t& unpacked);
    std::string localPath(const std::string& name) const { return assetDirectory_ + name; }
    // Where a download waits until it is known good.
    static std::string stagingPath(const std::string& path) { return path + ".download"; }
    const Dictionary* currentEntry() const;

    // ---- main thread
    void deliverMessages();
    std::optional<Message> takeMessage();
    static int percentOf(const Message& message);

    AssetsDownloadDelegate* delegate_;
    std::string assetDirectory_;
    std::string baseAddress_;
    // Worker state, touched by the worker alone once it runs.
    State state_ = kFetchConfig;
    int index_ = 0;
    int total_ = 0;
    RefPtr<Array> entries_;
    VerifiedFiles verified_;
    int lastTransferPercent_ = -1;

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> working_{false};
    std::mutex transferMutex_;
    std::shared_ptr<HttpRequest> transfer_;  // the transfer in progress, for stopDownload

    std::mutex queueMutex_;
    std::deque<Message> queue_;
    RefPtr<Helper> helper_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // expires with this object
    std::thread worker_;
};
