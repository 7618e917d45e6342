/*
 * Downloads one picture by URL, turns it into a texture and keeps the raw bytes on disk for
 * getSpriteFrameWithUrl to read later. Set the user id, URL and index before startDownload,
 * because the request and its answer read them from the fields.
 */
#include "social/ThumbnailDownloader.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "social/PictureCache.h"

RefPtr<ThumbnailDownloader> ThumbnailDownloader::create() {
    return RefPtr<ThumbnailDownloader>(new ThumbnailDownloader());
}

ThumbnailDownloader::~ThumbnailDownloader() {
    if (auto request = request_.lock()) request->cancel();
}

void ThumbnailDownloader::setUserIdAndUrlStr(const std::string& userId, const std::string& url, int index) {
    userId_ = userId;
    url_ = url;
    index_ = index;
}

void ThumbnailDownloader::startDownload() {
    // The answer keeps the downloader alive until it has been handled.
    request_ = PictureCache::fetch(url_, userId_, [self = RefPtr<ThumbnailDownloader>(this)](const HttpResponse& response) {
        self->onHttpRequestCompleted(response);
    });
}

void ThumbnailDownloader::stopDownload() {
    // Cleared before the cancel, so an answer that still comes through finds nobody to notify.
    notify_ = nullptr;
    if (auto request = request_.lock()) request->cancel();
}

void ThumbnailDownloader::onHttpRequestCompleted(const HttpResponse& response) {
    if (!PictureCache::isKeepable(response)) {
        PictureCache::logFailure(response);
        return;
    }
    auto image = Image::decode(response.data, url_);
    if (!image) {
        Log::info("create texture fail");
        texture_ = nullptr;
        return;
    }
    texture_ = Texture2D::createWithImage(std::move(*image), url_);
    // Runs only after a successful decode, so this path never caches bytes that are no picture.
    PictureCache::store(PictureCache::thumbnailPath(url_), response.data);
    // Comes last, so the delegate can already read getTexture and the cached copy.
    if (notify_) notify_(this, index_);
}

RefPtr<SpriteFrame> ThumbnailDownloader::getSpriteFrameWithUrl(const std::string& url) {
    std::string path = PictureCache::thumbnailPath(url);
    if (!FileUtils::isFileExist(path)) return nullptr;
    RefPtr<Texture2D> texture = TextureCache::getInstance().addImage(path);
    if (!texture) {
        PictureCache::discard(path);
        return nullptr;
    }
    return SpriteFrame::createWithTexture(texture);
}
