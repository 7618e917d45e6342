#pragma once

// Told on the main thread how an asset update goes. The error codes are AssetsDownload's.
class AssetsDownloadDelegate {
public:
    virtual ~AssetsDownloadDelegate() = default;
    virtual void onError(int /*errorCode*/) {}
    virtual void onProgress(int /*percent*/) {}
    virtual void onSuccess() {}
};
