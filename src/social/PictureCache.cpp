/*
 * Maps a picture's URL to a file named by its MD5, and downloads, checks, reads and writes such
 * files. No state is held in memory, so the path functions are the only link between a URL and its
 * copy. A caller tries the kept copy first, fetches when there is none, and stores the bytes of an
 * acceptable answer.
 */
#include "social/PictureCache.h"

#include <sys/stat.h>

#include <cctype>

#include "engine/net/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "ui/Common.h"

namespace {

const char* kThumbnailFolder = "thumbnail";
const char* kImageFolder = "imageCache";

std::string folderPath(const char* folder) { return FileUtils::getInstance().getWritablePath() + folder; }

// Creates the folder owner-only, and takes back what an older version left open to everyone.
bool ensureFolder(const std::string& folder) {
    // The umask can narrow the mode given to mkdir but not the one given to chmod, so the folder
    // ends at exactly 0700. If either call fails, store writes nothing.
    if (!FileUtils::isDirectoryExist(folder) && mkdir(folder.c_str(), 0700) != 0) return false;
    return chmod(folder.c_str(), 0700) == 0;
}

}  // namespace

std::string PictureCache::thumbnailPath(const std::string& url) {
    return folderPath(kThumbnailFolder) + "/" + Common::md5(url);
}

std::string PictureCache::imagePath(const std::string& url) {
    // A refused extension leaves a name that ends in a bare dot, which is still distinct through
    // the MD5.
    return folderPath(kImageFolder) + "/" + Common::md5(url) + "." + safeExtension(url);
}

std::string PictureCache::safeExtension(const std::string& url) {
    std::string extension = Common::getExtension(url);
    // For a URL ending in "a.jpg?size=2" the text after the dot has 10 characters and is dropped.
    if (extension.empty() || extension.size() > 5) return {};
    // The unsigned type matters: isalnum is undefined for negative char values.
    for (unsigned char c : extension)
        if (!std::isalnum(c)) return {};
    return extension;
}

std::weak_ptr<HttpRequest> PictureCache::fetch(const std::string& url, const std::string& tag,
                                               HttpRequest::ResponseCallback callback) {
    auto request = HttpRequest::create(HttpRequest::Type::Get, url);
    request->setTag(tag);
    request->setMaxBodySize(kMaxPictureBytes);
    request->setTimeout(30);
    // Picture addresses come from the service's answers: never a file of this device.
    request->setAllowsFileAddresses(false);
    request->setResponseCallback(std::move(callback));
    HttpClient::getInstance().send(request);
    // The weak handle does not keep the request alive, so it must be locked and checked before
    // use.
    return request;
}

bool PictureCache::isKeepable(const HttpResponse& response) {
    return response.completed && response.status == 200;
}

void PictureCache::logFailure(const HttpResponse& response) {
    std::string reason = response.error.empty() ? "HTTP status " + std::to_string(response.status) : response.error;
    Log::info("response failed");
    Log::info("%s", reason.c_str());
}

std::optional<Image> PictureCache::load(const std::string& path) {
    if (!FileUtils::isFileExist(path)) return std::nullopt;
    auto bytes = FileUtils::readData(path);
    std::optional<Image> image;
    // Unreadable, empty and undecodable files all leave the image unset and are removed below; a
    // missing file has already returned without a log line.
    if (bytes && !bytes->empty()) image = Image::decode(*bytes, path);
    if (!image) discard(path);
    return image;
}

void PictureCache::discard(const std::string& path) {
    Log::info("unreadable picture in the cache, fetching it again: %s", path.c_str());
    FileUtils::removeFile(path);
}

bool PictureCache::store(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Neither the MD5 nor the extension can contain a slash, so the last one ends the folder's
    // path.
    std::string folder = path.substr(0, path.rfind('/'));
    if (ensureFolder(folder) && FileUtils::writeData(path, bytes, 0600)) return true;
    Log::info("fp is NULL");
    return false;
}
