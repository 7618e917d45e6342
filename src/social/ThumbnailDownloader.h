#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Ref.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"
#include "social/ThumbnailDownloaderDelegate.h"

class HttpRequest;
class HttpResponse;

// Fetches one friend's profile picture for a list row, makes a texture of it, keeps the bytes in
// the "thumbnail/" cache and tells its delegate. A failed or undecodable download is never
// reported. The downloader keeps itself alive until the answer; a delegate given with its owner's
// CallbackGuard is not told once the owner is gone, and stopDownload() silences it at once.
class ThumbnailDownloader : public Node {
public:
    static RefPtr<ThumbnailDownloader> create();
    ~ThumbnailDownloader() override;

    void setUserIdAndUrlStr(const std::string& userId, const std::string& url, int index);
    // Told only while the guard (a member of the delegate's owner) lives.
    void setDelegate(ThumbnailDownloaderDelegate* delegate, const CallbackGuard& guard) {
        notify_ = delegate ? guard.wrap(telling(delegate)) : nullptr;
    }
    // Unguarded: the owner calls stopDownload() before it goes.
    void setDelegate(ThumbnailDownloaderDelegate* delegate) { notify_ = delegate ? telling(delegate) : nullptr; }

    // Sends the GET with the user id as tag.
    void startDownload();
    // Cancels the download and forgets the delegate.
    void stopDownload();

    const std::string& getUserId() const { return userId_; }
    const std::string& getUrl() const { return url_; }
    int getIndex() const { return index_; }
    // The picture once it has arrived, else null.
    const RefPtr<Texture2D>& getTexture() const { return texture_; }

    // The cached picture of the URL as a frame of the whole picture; null when there is no copy or
    // it cannot be read (an unreadable copy is removed, so it is fetched again).
    static RefPtr<SpriteFrame> getSpriteFrameWithUrl(const std::string& url);

private:
    ThumbnailDownloader() = default;
    void onHttpRequestCompleted(const HttpResponse& response);
    static std::function<void(ThumbnailDownloader*, int)> telling(ThumbnailDownloaderDelegate* delegate) {
        return [delegate](ThumbnailDownloader* downloader, int index) { delegate->completionHandler(downloader, index); };
    }

    std::string userId_;
    std::string url_;
    int index_ = 0;
    RefPtr<Texture2D> texture_;
    std::function<void(ThumbnailDownloader*, int)> notify_;
    std::weak_ptr<HttpRequest> request_;
};
