#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Ref.h"
#include "engine/render/Image.h"
#include "social/ImageDownloaderDelegate.h"

class HttpRequest;
class HttpResponse;

// Fetches a single picture (event notices, the player's own picture) through the "imageCache/"
// folder: a readable copy there is handed over at once, inside creatWithUrl; otherwise the URL
// is fetched and the delegate told when the answer is in, with the picture or without. The
// picture is only valid during the delegate's call. The downloader keeps itself alive until the
// answer; a delegate given with its owner's CallbackGuard is not told once the owner is gone, and
// cancel() silences it at once.
class ImageDownloader : public Ref {
public:
    // Unguarded: the owner calls cancel() before it goes.
    static RefPtr<ImageDownloader> creatWithUrl(const std::string& url, ImageDownloaderDelegate* delegate);
    // Told only while the guard (a member of the delegate's owner) lives.
    static RefPtr<ImageDownloader> creatWithUrl(const std::string& url, ImageDownloaderDelegate* delegate,
                                                const CallbackGuard& guard);
    ~ImageDownloader() override;

    // The decoded picture while the delegate is being told, else null.
    const Image* getImage() const { return image_ ? &*image_ : nullptr; }
    const std::string& getUrl() const { return url_; }
    const std::string& getCachePath() const { return cachePath_; }

    // Cancels a download in progress and forgets the delegate.
    void cancel();

private:
    using Notify = std::function<void(ImageDownloader*)>;
    static RefPtr<ImageDownloader> start(const std::string& url, Notify notify);
    static Notify telling(ImageDownloaderDelegate* delegate);
    ImageDownloader(std::string url, Notify notify);
    void startDownload();
    void onHttpRequestCompleted(const HttpResponse& response);
    void report();

    std::string url_;
    std::string cachePath_;
    std::optional<Image> image_;
    Notify notify_;
    std::weak_ptr<HttpRequest> request_;
};
