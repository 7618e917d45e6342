/*
 * Gets one picture by its address, from the picture cache if it is there and by a request
 * otherwise, then tells the delegate. A cached picture is reported before creatWithUrl returns, a
 * fetched one when the answer arrives. The image is held only until the report ends, so the
 * delegate must take it during the call.
 */
#include "social/ImageDownloader.h"

#include "social/PictureCache.h"

RefPtr<ImageDownloader> ImageDownloader::creatWithUrl(const std::string& url, ImageDownloaderDelegate* delegate) {
    return start(url, telling(delegate));
}

RefPtr<ImageDownloader> ImageDownloader::creatWithUrl(const std::string& url, ImageDownloaderDelegate* delegate,
                                                      const CallbackGuard& guard) {
    return start(url, delegate ? guard.wrap(telling(delegate)) : nullptr);
}

ImageDownloader::Notify ImageDownloader::telling(ImageDownloaderDelegate* delegate) {
    if (!delegate) return nullptr;
    return [delegate](ImageDownloader* downloader) { delegate->completionHandler(downloader); };
}

RefPtr<ImageDownloader> ImageDownloader::start(const std::string& url, Notify notify) {
    RefPtr<ImageDownloader> downloader(new ImageDownloader(url, std::move(notify)));
    downloader->image_ = PictureCache::load(downloader->cachePath_);
    if (downloader->image_) {
        downloader->report();
    } else {
        downloader->startDownload();
    }
    return downloader;
}

ImageDownloader::ImageDownloader(std::string url, Notify notify)
    : url_(std::move(url)), cachePath_(PictureCache::imagePath(url_)), notify_(std::move(notify)) {}

ImageDownloader::~ImageDownloader() {
    // The request is held weakly, so one that is already gone is simply skipped.
    if (auto request = request_.lock()) request->cancel();
}

void ImageDownloader::cancel() {
    // Cleared first, so an answer that is still handled afterwards reaches nobody.
    notify_ = nullptr;
    if (auto request = request_.lock()) request->cancel();
}

void ImageDownloader::startDownload() {
    // The answer keeps the downloader alive until it has been handled.
    request_ = PictureCache::fetch(url_, url_, [self = RefPtr<ImageDownloader>(this)](const HttpResponse& response) {
        self->onHttpRequestCompleted(response);
    });
}

void ImageDownloader::onHttpRequestCompleted(const HttpResponse& response) {
    if (PictureCache::isKeepable(response)) {
        // Decoding comes before storing, so data that is no readable image never enters the cache.
        image_ = Image::decode(response.data, url_);
        if (image_) PictureCache::store(cachePath_, response.data);
    } else {
        PictureCache::logFailure(response);
    }
    report();
}

void ImageDownloader::report() {
    // Failures are reported too, with a null image.
    if (notify_) notify_(this);
    image_.reset();
}
