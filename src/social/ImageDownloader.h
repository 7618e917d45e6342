#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/render/Image.h"
#include "social/ImageDownloaderDelegate.h"

class HttpRequest;
class HttpResponse;

// Fetches a single picture (event notices, the player's own picture) through the "imageCache/"
// folder: a readable copy there is handed over at once, inside creatWithUrl; otherwise the URL
// is fetched and the delegate told when the answer is in, with the picture or without. The
// picture is only valid during the delegate's call. The downloader keeps itself alive until the
// answer; cancel() (or dropping the delegate) makes sure a screen that is gone hears nothing.
class ImageDownloader : public Ref {
public:
    static RefPtr<ImageDownloader> creatWithUrl(const std::string& url, ImageDownloaderDelegate* delegate);
    ~ImageDownloader() override;

    // The decoded picture while the delegate is being told, else null.
    const Image* getImage() const { return image_ ? &*image_ : nullptr; }
    const std::string& getUrl() const { return url_; }
    const std::string& getCachePath() const { return cachePath_; }

    void setDelegate(ImageDownloaderDelegate* delegate) { delegate_ = delegate; }
    // Cancels a download in progress and forgets the delegate.
    void cancel();

private:
    ImageDownloader(std::string url, ImageDownloaderDelegate* delegate);
    void startDownload();
    void onHttpRequestCompleted(const HttpResponse& response);
    void report();

    std::string url_;
    std::string cachePath_;
    std::optional<Image> image_;
    ImageDownloaderDelegate* delegate_ = nullptr;
    std::weak_ptr<HttpRequest> request_;
};
