#pragma once

class ImageDownloader;

// Told once per downloader, with or without a picture (check getImage() for null).
class ImageDownloaderDelegate {
public:
    virtual ~ImageDownloaderDelegate() = default;
    virtual void completionHandler(ImageDownloader* downloader) = 0;
};
