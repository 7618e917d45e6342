#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"
#include "engine/render/Image.h"

// The device's copies of downloaded pictures, shared by the thumbnail and image downloaders:
// where a URL's copy lives, the rule for what may be kept, and writing it. Both folders are in
// the writable directory and owner-only.
class PictureCache {
public:
    // Larger answers are not pictures the lists show.
    static constexpr std::int64_t kMaxPictureBytes = 8 * 1024 * 1024;

    // "thumbnail/<MD5 of the URL>".
    static std::string thumbnailPath(const std::string& url);
    // "imageCache/<MD5 of the URL>.<extension>", the extension being safeExtension(url).
    static std::string imagePath(const std::string& url);
    // The text after the URL's last '.', kept only when it is 1 to 5 letters or digits (so a URL
    // cannot put a path or a query into a file name); "" otherwise.
    static std::string safeExtension(const std::string& url);

    // Sends a GET of the picture with the size cap and time-outs of picture downloads; the handle
    // serves to cancel it.
    static std::weak_ptr<HttpRequest> fetch(const std::string& url, const std::string& tag,
                                            HttpRequest::ResponseCallback callback);
    // Only a complete 200 answer may be decoded and kept.
    static bool isKeepable(const HttpResponse& response);
    // Logs "response failed" with the reason.
    static void logFailure(const HttpResponse& response);

    // The picture kept at path; an empty or undecodable file is removed (and logged) so that it
    // is fetched again.
    static std::optional<Image> load(const std::string& path);
    // Forgets a copy that cannot be read as a picture (logged).
    static void discard(const std::string& path);
    // Writes the bytes as they came, creating the owner-only folder first. Failures are logged
    // and otherwise ignored: the picture is still shown, only not kept.
    static bool store(const std::string& path, const std::vector<std::uint8_t>& bytes);
};
