#pragma once

class ThumbnailDownloader;

// Told when a friend's picture has arrived. The downloader carries the user id it was started
// for: use it (not the index alone) to find the friend, since the list may have been reordered.
class ThumbnailDownloaderDelegate {
public:
    virtual ~ThumbnailDownloaderDelegate() = default;
    virtual void completionHandler(ThumbnailDownloader* downloader, int index) = 0;
};
