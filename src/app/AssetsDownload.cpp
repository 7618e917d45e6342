/*
 * Brings a local asset directory up to date from a server, on one worker thread that steps through
 * states. Without a content file on disk it fetches and unpacks a whole archive; otherwise it
 * fetches the content file and then only those sheet pairs whose MD5 differs. The worker never
 * calls the delegate: it queues messages under queueMutex_, and deliverMessages takes them out and
 * makes the calls. Downloaded sheets and content files get a staging name first and are renamed
 * once checked. stopDownload works through cancelled_ and through transfer_, which transferMutex_
 * guards.
 */
#include "app/AssetsDownload.h"

#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/core/Array.h"
#include "engine/core/PropertyList.h"
#include "engine/director/Director.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpRequest.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "ui/Common.h"

namespace fs = std::filesystem;

namespace {

// The tables a content file must hold to be of use to the game.
constexpr const char* kContentTables[] = {"KCA",        "accessoryArray",    "weaponArray",        "itemArray",
                                          "doctorArray", "playPurchaseArray", "moneyShopValueArray"};

// An archive with a longer entry name is refused as a whole.
constexpr std::size_t kMaxEntryName = 512;
// Size limits are tested after each block, so at most one block beyond a limit is read before
// unpacking stops.
constexpr std::size_t kBlockSize = 8192;

// The lambda takes unsigned char because std::toupper is undefined for negative values.
std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// A POSIX rename replaces an existing target in one step, so a reader finds the old file or the
// new one, not a mixture. On failure the source stays where it was.
bool moveInto(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) Log::warning("cannot move %s into place: %s", from.c_str(), ec.message().c_str());
    return !ec;
}

void removeQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// The directory is looked for first because create_directories returns false when it already
// exists. A bare file name has no parent and passes.
bool ensureParentOf(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    std::error_code ec;
    return parent.empty() || fs::is_directory(parent, ec) || fs::create_directories(parent, ec);
}

} // namespace

AssetsDownload::AssetsDownload(AssetsDownloadDelegate* delegate, std::string serverRoot)
    : delegate_(delegate),
      assetDirectory_(FileUtils::getInstance().getWritablePath() + "assets/"),
      verified_(FileUtils::getInstance().getWritablePath() + kVerifiedName, &AssetsDownload::isCorrectMD5),
      helper_(makeRef<Helper>(*this)) {
    if (!serverRoot.empty() && serverRoot.back() != '/') serverRoot += '/';
    baseAddress_ = serverRoot + kServerPath;
    Log::info("path = %s", assetDirectory_.c_str());
    // The entry keeps the helper while it runs, should the delegate delete this downloader.
    Director::getInstance().getScheduler().scheduleUpdate(helper_.get(), 0, false,
                                                          [helper = helper_](float dt) { helper->update(dt); });
}

AssetsDownload::~AssetsDownload() {
    // Cancelling comes before the join, which would otherwise wait for the rest of the transfer.
    // The join in turn must be over before the members go, since run uses them through this.
    stopDownload();
    if (worker_.joinable()) worker_.join();
    Director::getInstance().getScheduler().unscheduleUpdate(helper_.get());
}

// The content file's presence stands for a completed first installation, which is why the archive
// path puts that file in place last and removes it if it does not parse.
bool AssetsDownload::checkFirstDownLoad() const { return !FileUtils::isFileExist(localPath(kConfigName)); }

void AssetsDownload::startDownload() {
    // A finished thread stays joinable until it is joined, and only the destructor joins. One
    // object therefore runs one update; another attempt needs a new object.
    if (worker_.joinable()) {
        Log::warning("asset update: already started");
        return;
    }
    // Both values are set before the thread exists; set afterwards, they could overwrite what run
    // has already written.
    state_ = checkFirstDownLoad() ? kFetchArchive : kFetchConfig;
    working_ = true;
    worker_ = std::thread([this] { run(); });
}

void AssetsDownload::stopDownload() {
    // The flag is raised before the lock is taken, and downLoad reads it under the same lock
    // before publishing its request. So either the request is found here and cancelled, or
    // downLoad sees the flag and cancels it itself.
    cancelled_ = true;
    std::lock_guard<std::mutex> lock(transferMutex_);
    if (transfer_) transfer_->cancel();
}

// ---------------------------------------------------------------- checks

bool AssetsDownload::isCorrectMD5(const std::string& path, const std::string& expected) {
    // A missing file is simply a mismatch, so the caller goes on to fetch it.
    if (!FileUtils::isFileExist(path)) {
        Log::info("file open error : %s", path.c_str());
        return false;
    }
    // A digest is the same number in either case of its hexadecimal digits.
    return Common::isSameMd5(path, upperCase(expected));
}

bool AssetsDownload::createDirectory(const std::string& path) {
    std::error_code ec;
    // The result is ignored since it is false for an existing directory too; the is_directory test
    // below decides.
    fs::create_directories(path, ec);
    if (!fs::is_directory(path, ec)) {
        Log::warning("asset update: cannot create %s", path.c_str());
        return false;
    }
    // Owner-only, also for a directory left by an older version.
    if (::chmod(path.c_str(), 0700) != 0) Log::warning("asset update: cannot make %s owner-only", path.c_str());
    return true;
}

// Returns the dictionary only if every table in kContentTables is there as an array. "assets" is
// not among them: fetchConfig treats its absence as an empty list.
RefPtr<Dictionary> AssetsDownload::readContentFile(const std::string& path) {
    RefPtr<Dictionary> content = PropertyList::dictionaryFromFile(path);
    if (!content) {
        Log::warning("%s is not a property list", path.c_str());
        return nullptr;
    }
    for (const char* table : kContentTables) {
        if (!content->arrayForKey(table)) {
            Log::warning("%s has no table \"%s\": not a content file", path.c_str(), table);
            return nullptr;
        }
    }
    return content;
}

// Archive entry names and the sheet names of the content file both come through here before they
// become paths. Beyond isConfinedName, a backslash anywhere or a letter and colon in front is
// refused, so "a\b" and "C:x" both fail.
bool AssetsDownload::isSafeName(const std::string& name) {
    bool driveLetter = name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
    return FileUtils::isConfinedName(name) && name.find('\\') == std::string::npos && !driveLetter;
}

// ---------------------------------------------------------------- worker

void AssetsDownload::run() {
    // Each step leaves the next state in state_. When checkEntry finds a matching pair it only
    // advances index_, so the loop calls it again for the next entry. Failures end in kEnded too.
    while (state_ != kEnded) {
        switch (state_) {
        case kFetchArchive: fetchArchive(); break;
        case kFetchConfig: fetchConfig(); break;
        case kCheckEntry: checkEntry(); break;
        case kFetchPlist: fetchSheetFile(".plist", "plist", kFetchPvr); break;
        case kFetchPvr: fetchSheetFile(".pvr.ccz", "pvr", kCheckEntry); break;
        case kEnded: break;
        }
    }
    // Reached after a failed or cancelled run as well. working_ is cleared afterwards, so whoever
    // sees it false finds the saving done.
    verified_.save();
    working_ = false;
}

void AssetsDownload::fail(int code, const std::string& line) {
    Log::warning("%s", line.c_str());
    // Posted before state_ changes, because post copies state_ and the message should carry the
    // state that failed.
    post(Kind::Error, code);
    state_ = kEnded;
}

void AssetsDownload::fetchArchive() {
    if (!createDirectory(assetDirectory_)) return fail(kFileError, "asset directory unusable");
    std::string archive = localPath(kArchiveName);
    if (!downLoad(baseAddress_ + kArchiveName, archive, kMaxArchiveBytes)) {
        if (state_ == kEnded) return;  // the file could not be created (reported)
        return fail(kTransferError, "assets.zip download error");
    }
    bool unpacked = uncompress(archive, assetDirectory_);
    // The archive is deleted whether or not it unpacked; a later attempt downloads it afresh.
    removeQuietly(archive);
    if (!unpacked) return fail(kTransferError, "assets.zip uncompress error");
    if (!readContentFile(localPath(kConfigName))) {
        // Left in place, a bad content file would make the next start skip the archive, as
        // checkFirstDownLoad looks only for its presence.
        removeQuietly(localPath(kConfigName));
        return fail(kContentError, "config.plist parse error");
    }
    post(Kind::Success, 0);
    state_ = kEnded;
}

void AssetsDownload::fetchConfig() {
    if (!createDirectory(assetDirectory_)) return fail(kFileError, "asset directory unusable");
    std::string live = localPath(kConfigName);
    std::string staged = stagingPath(live);
    Log::info("path = %s", live.c_str());
    // The download goes to the staging name, so the live content file stays usable until the new
    // one has parsed.
    if (!downLoad(baseAddress_ + kConfigName, staged)) {
        if (state_ == kEnded) return;
        return fail(kTransferError, "config.plist download error");
    }
    RefPtr<Dictionary> content = readContentFile(staged);
    if (!content) {
        removeQuietly(staged);
        return fail(kContentError, "config.plist parse error");
    }
    // The new list goes live before its sheets are fetched. If a later fetch fails, the next start
    // comes through here again and compares every entry anew.
    if (!moveInto(staged, live)) return fail(kFileError, "config.plist cannot be kept");
    Array* assets = content->arrayForKey("assets");
    // Without "assets" the total is 0, and checkEntry reports success at once.
    entries_ = assets ? RefPtr<Array>(assets) : Array::create();
    total_ = static_cast<int>(entries_->count());
    index_ = 0;
    verified_.load();
    state_ = kCheckEntry;
}

const Dictionary* AssetsDownload::currentEntry() const { return entries_ ? entries_->dictionaryAtIndex(index_) : nullptr; }

void AssetsDownload::checkEntry() {
    Log::info("start index = %d", index_);
    // Tested before cancelled_, so a stop that arrives after the last entry still ends in success.
    if (index_ >= total_) {
        post(Kind::Success, 0);
        state_ = kEnded;
        return;
    }
    if (cancelled_) return fail(kTransferError, "asset update cancelled");
    const Dictionary* entry = currentEntry();
    std::string name = entry ? entry->textForKey("name") : std::string();
    if (!isSafeName(name)) return fail(kTransferError, "sheet name refused: \"" + name + "\"");
    // The plist and the pvr count as one unit: if either differs, both are fetched.
    if (verified_.isCorrect(localPath(name + ".plist"), entry->textForKey("plist")) &&
        verified_.isCorrect(localPath(name + ".pvr.ccz"), entry->textForKey("pvr"))) {
        ++index_;
        // Sent after the index has moved on: with 8 entries, finishing the second gives (0 + 2 *
        // 100) / 8 = 25 percent.
        post(Kind::Progress, 0);
        return;
    }
    Log::info("not equal .... %s", name.c_str());
    state_ = kFetchPlist;
}

// Runs twice for each differing entry. The first call leaves the checked plist under its staging
// name; the second fetches the pvr and moves both into place. The state passed as next tells the
// two calls apart.
void AssetsDownload::fetchSheetFile(const char* extension, const char* md5Key, State next) {
    const Dictionary* entry = currentEntry();
    std::string name = entry->textForKey("name");
    std::string live = localPath(name + extension);
    std::string staged = stagingPath(live);
    bool isPlist = next == kFetchPvr;
    std::string plist = localPath(name + ".plist");
    // A pair goes into place together or not at all.
    auto failPair = [&](int code, const std::string& line) {
        removeQuietly(stagingPath(plist));
        removeQuietly(staged);
        // downLoad has already reported the error and ended the run if it could not create the
        // file; this keeps the delegate from getting a second one.
        if (state_ != kEnded) fail(code, line);
    };
    if (!ensureParentOf(live) || !downLoad(baseAddress_ + name + extension, staged))
        return failPair(kTransferError, std::string(isPlist ? "plist" : "pvr") + " download error " + name);
    // The digest is taken from the staged file, so content that does not match never replaces a
    // live file.
    if (!isCorrectMD5(staged, entry->textForKey(md5Key)))
        return failPair(kTransferError, "md5 of the fetched " + name + extension + " is not the announced one");
    if (isPlist) {
        state_ = next;
        return;
    }
    if (!moveInto(stagingPath(plist), plist) || !moveInto(staged, live)) return failPair(kFileError, "sheet cannot be kept " + name);
    // The files were checked while staged, so the entry is not hashed again.
    ++index_;
    state_ = next;
}

bool AssetsDownload::downLoad(const std::string& address, const std::string& path, std::int64_t maxBytes) {
    // Opening the file first separates two failures. If it cannot be created, this method reports
    // kFileError and ends the run; if the transfer fails, it only returns false and the caller
    // words the error. Callers tell them apart by state_ == kEnded.
    if (std::FILE* probe = std::fopen(path.c_str(), "wb")) {
        std::fclose(probe);
    } else {
        fail(kFileError, "cannot create " + path);
        return false;
    }
    auto request = HttpRequest::create(HttpRequest::Type::Get, address);
    request->setDownloadFile(path);
    request->setMaxBodySize(maxBytes);
    request->setAllowsFileAddresses(false);
    request->setTimeout(0);  // a large archive takes its time; a stalled one is ended
    request->setProgressCallback([this](std::int64_t received, std::int64_t expected) {
        postTransferProgress(received, expected);
    });
    {
        std::lock_guard<std::mutex> lock(transferMutex_);
        if (cancelled_) request->cancel();
        transfer_ = request;
    }
    HttpResponse answer = HttpClient::getInstance().perform(request);
    {
        std::lock_guard<std::mutex> lock(transferMutex_);
        // Cleared under the lock, so stopDownload does not reach for a request that is over.
        transfer_.reset();
    }
    if (answer.completed && answer.status == 200) return true;
    Log::warning("%s: %s", address.c_str(), answer.error.empty() ? "not a 200 answer" : answer.error.c_str());
    // Takes away whatever part arrived, or the empty file left by the probe.
    removeQuietly(path);
    return false;
}

void AssetsDownload::postTransferProgress(std::int64_t received, std::int64_t expected) {
    // An unknown length gives 0, and received is capped at expected: 512 of 2048 bytes is 25, 3000
    // of 2048 is 100.
    int percent = expected > 0 ? static_cast<int>(std::min<std::int64_t>(received, expected) * 100 / expected) : 0;
    // Only a changed percentage is queued, which keeps a large transfer from flooding the queue
    // with one message per chunk.
    if (percent == lastTransferPercent_) return;
    lastTransferPercent_ = percent;
    post(Kind::Progress, percent);
}

void AssetsDownload::post(Kind kind, int value) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    // State, index and total are copied now because the worker moves on before the message is
    // read.
    queue_.push_back({kind, value, state_, index_, total_});
}

// ---------------------------------------------------------------- unpacking

bool AssetsDownload::uncompress(const std::string& archivePath, const std::string& directory) {
    std::string base = directory.empty() || directory.back() == '/' ? directory : directory + "/";
    std::string configStaged;
    // The staged content file is renamed only after every entry has unpacked. An archive without
    // one still counts as unpacked here; fetchArchive then fails when it reads the file.
    if (unpackAll(archivePath, base, configStaged)) return configStaged.empty() || moveInto(configStaged, base + kConfigName);
    if (!configStaged.empty()) removeQuietly(configStaged);
    return false;
}

bool AssetsDownload::unpackAll(const std::string& archivePath, const std::string& base, std::string& configStaged) {
    // The unique_ptr closes the archive on every return below, and does not call unzClose for a
    // null handle.
    std::unique_ptr<void, int (*)(unzFile)> archive(unzOpen64(archivePath.c_str()), unzClose);
    if (!archive) {
        Log::warning("%s is not a zip archive", archivePath.c_str());
        return false;
    }
    // Runs across all entries, so many moderate files together can reach kMaxUnpackedBytes.
    std::int64_t unpacked = 0;
    unsigned entries = 0;
    for (int step = unzGoToFirstFile(archive.get()); step != UNZ_END_OF_LIST_OF_FILE; step = unzGoToNextFile(archive.get())) {
        if (step != UNZ_OK) return false;
        if (cancelled_) return false;
        if (++entries > kMaxArchiveEntries) {
            Log::warning("%s: more than %u entries", archivePath.c_str(), kMaxArchiveEntries);
            return false;
        }
        unz_file_info64 info{};
        // One byte more than a name may have, and a terminator minizip never overwrites.
        char buffer[kMaxEntryName + 2] = {};
        if (unzGetCurrentFileInfo64(archive.get(), &info, buffer, kMaxEntryName + 1, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        std::string name(buffer);
        // The string ends at the first NUL, so a stored length of 3 with only 1 character read
        // means a NUL inside the name.
        if (info.size_filename > kMaxEntryName || name.size() != info.size_filename) {
            Log::warning("%s: an entry name is too long or holds a NUL", archivePath.c_str());
            return false;
        }
        bool isDirectory = !name.empty() && name.back() == '/';
        std::string relative = isDirectory ? name.substr(0, name.size() - 1) : name;
        if (!isSafeName(relative)) {
            Log::warning("%s: entry \"%s\" would leave the asset directory; refused", archivePath.c_str(), name.c_str());
            return false;
        }
        if (isDirectory) {
            std::error_code ec;
            fs::create_directories(base + relative, ec);
            if (ec) return false;
        } else {
            // The content file goes last: without it the next start fetches the archive again.
            std::string target = base + name;
            // configStaged is set before unpacking, so uncompress can remove the staged file if
            // this entry or a later one fails.
            if (name == kConfigName) target = configStaged = stagingPath(target);
            if (!unpackEntry(archive.get(), name, target, unpacked)) return false;
        }
        // While the archive is being fetched percentOf passes the value through, so the delegate
        // hears 100 for each unpacked entry.
        post(Kind::Progress, 100);
    }
    return true;
}

bool AssetsDownload::unpackEntry(void* archive, const std::string& name, const std::string& target, std::int64_t& unpacked) {
    if (!ensureParentOf(target) || unzOpenCurrentFile(archive) != UNZ_OK) {
        Log::warning("cannot open the archive entry %s", name.c_str());
        return false;
    }
    // mkstemp replaces the X's in place, hence the writable string. The temporary file lies beside
    // its target, so the final rename stays within one directory.
    std::string temp = target + ".part-XXXXXX";
    int fd = mkstemp(temp.data());
    std::FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!out) {
        // Once fdopen succeeds the stream owns the descriptor; only when it fails must it be
        // closed here.
        if (fd >= 0) ::close(fd);
        unzCloseCurrentFile(archive);
        Log::warning("cannot create %s", target.c_str());
        return false;
    }
    std::vector<char> block(kBlockSize);
    std::int64_t written = 0;
    bool ok = true;
    while (ok) {
        // Returns the bytes read, 0 at the end of the entry, or a negative error code. The limits
        // below count these bytes and not the size the archive declares; a file of exactly
        // kMaxFileBytes still passes.
        int n = unzReadCurrentFile(archive, block.data(), static_cast<unsigned>(block.size()));
        if (n == 0) break;
        written += n;
        unpacked += n;
        if (n < 0) {
            Log::warning("archive entry %s is damaged", name.c_str());
            ok = false;
        } else if (written > kMaxFileBytes || unpacked > kMaxUnpackedBytes) {
            Log::warning("archive entry %s is larger than allowed", name.c_str());
            ok = false;
        } else if (cancelled_ || std::fwrite(block.data(), 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) {
            ok = false;
        }
    }
    // Closing the entry checks its CRC.
    if (unzCloseCurrentFile(archive) != UNZ_OK) {
        // Logged only if reading and writing went well, as the loop has otherwise met its own
        // failure.
        if (ok) Log::warning("archive entry %s fails its check", name.c_str());
        ok = false;
    }
    // fclose stands first so that it runs even when ok is already false. It also flushes, so a
    // full disk may show only here.
    ok = std::fclose(out) == 0 && ok;
    if (ok) {
        ::chmod(temp.c_str(), 0644);
        ok = moveInto(temp, target);
    }
    if (!ok) removeQuietly(temp);
    return ok;
}

// ---------------------------------------------------------------- main thread

std::optional<AssetsDownload::Message> AssetsDownload::takeMessage() {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (queue_.empty()) return std::nullopt;
    // One message is taken per lock, so the delegate is called with the mutex free and the worker
    // can go on posting.
    Message message = queue_.front();
    queue_.pop_front();
    return message;
}

int AssetsDownload::percentOf(const Message& message) {
    if (message.state == kFetchArchive) return message.value;
    // Each entry is an equal share of the whole: with 4 entries, half of the second one's transfer
    // gives (50 + 100) / 4 = 37. A total of 0 gives 0.
    return message.total > 0 ? (message.value + message.index * 100) / message.total : 0;
}

void AssetsDownload::deliverMessages() {
    // The delegate may delete this downloader from its call-back; nothing of it is used after.
    std::weak_ptr<int> alive = alive_;
    while (std::optional<Message> message = takeMessage()) {
        // Without a delegate the queue is still emptied.
        if (!delegate_) continue;
        switch (message->kind) {
        case Kind::Progress: {
            int percent = percentOf(*message);
            Log::info("state = %d, index = %d, percent = %d%%, total percent=%d", message->state, message->index,
                      message->value, percent);
            delegate_->onProgress(percent);
            if (alive.expired()) return;
            continue;
        }
        // The worker posts nothing after an error or a success, so returning leaves no message
        // behind.
        case Kind::Error: delegate_->onError(message->value); return;
        case Kind::Success: delegate_->onSuccess(); return;
        }
    }
}
