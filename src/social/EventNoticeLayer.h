#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Array.h"
#include "engine/core/CallbackGuard.h"
#include "engine/scene/Layer.h"
#include "social/ImageDownloaderDelegate.h"

class SpriteFrame;

// The event notice pictures of the day, shown one after the other while loading. Each has a
// "do not show again today" check box; refusals are kept in the user defaults under "Refusal"
// (a JSON text {"Refusal": [{"EventId", "date"}]}, only today's are kept). A picture that could
// not be fetched is skipped. The finished callback runs once the last notice is closed (or at
// once when there is none to show).
class EventNoticeLayer : public Layer, public ImageDownloaderDelegate {
public:
    enum Tag { kVeilTag = 1, kPictureTag = 6, kCheckTag = 9, kCloseTag = 10, kIndicatorTag = 11 };
    static constexpr const char* kRefusalKey = "Refusal";
    static constexpr const char* kEventPath = "event/ver1.2/";

    static RefPtr<EventNoticeLayer> create(std::function<void()> finished);

    // Picks the notices of the action events (those with an "ImageName") that are not refused
    // today (all of them when the player asked to see them) and starts fetching their pictures.
    void start(const Array* events, bool evenRefused = false);
    // How many of the events have a notice to show.
    static std::size_t noticesIn(const Array* events);
    // "19%02d-%02d-%02d" of (years since 1900, month, day) in local time.
    static std::string dayKey(long long seconds);
    // The notice picture's address (the name is URL-encoded).
    static std::string pictureUrl(const std::string& imageName);

    void refusalButtonAction(Ref* sender);
    void xButtonAction(Ref* sender);
    void completionHandler(ImageDownloader* downloader) override;

    std::size_t noticeCount() const { return notices_->count(); }
    // The notice on the screen, -1 while none is, and its "EventId".
    int shownNotice() const;
    std::string shownEventId() const;
    bool isFinished() const { return finished_ == nullptr; }

private:
    void makeScreen();
    void fetchNext();
    void show(int index);
    void showNextFrom(int index);
    void finish();
    void setWaiting(bool waiting);

    RefPtr<Array> notices_ = Array::create();
    RefPtr<Array> keptRefusals_ = Array::create();
    // One entry per fetched notice, in order: its picture, null when it could not be fetched.
    std::vector<RefPtr<SpriteFrame>> pictures_;
    std::vector<bool> refused_;
    std::size_t downloadIndex_ = 0;
    int shownIndex_ = -1;
    bool waiting_ = true;
    bool refuseToday_ = false;
    Node* board_ = nullptr;
    RefPtr<ImageDownloader> download_;
    std::function<void()> finished_;
    CallbackGuard guard_{this};
};
