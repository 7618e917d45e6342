#pragma once

#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/core/Dictionary.h"
#include "engine/scene/Node.h"
#include "social/EventMessageLoaderDelegate.h"

class HttpResponse;

// The message server's client: downloads the event messages (gifts) and the action events
// (version and maintenance notices, event pictures) for the player. The delegate is told
// whatever the outcome and reads the flags afterwards; a failed answer leaves the lists as they
// were. The loader keeps itself alive until its answer.
class EventMessageLoader : public Node {
public:
    static constexpr const char* kDownloadTag = "DOWNLOAD_MESSAGE";
    static constexpr const char* kDownloadAction = "reqMessage";  // its request key's name
    static constexpr const char* kDeleteTag = "DELETE_MESSAGE";
    static constexpr const char* kMessagePath = "message/ver1.2/";

    static RefPtr<EventMessageLoader> create();

    // The message server's address ("…/message/ver1.2/"): the user default
    // "message_server_url", else below the maker's server root.
    static std::string baseUrl();

    void setDelegate(EventMessageLoaderDelegate* delegate, const CallbackGuard& guard);
    void startDownload();
    // Deletes the gift with this MessageId on the server. The gift is found in the list by its
    // id when the answer arrives (a refresh in between may have moved it), so the id alone
    // names what is deleted and granted. A non-numeric id is refused at once (delegate told).
    // The request carries a key (RequestKeys's unless given): a deletion of this gift whose
    // answer never came, was cut or was a server fault is sent again with the first one's key,
    // so the server answers it as the first time and the gift is handed out once.
    void startDelete(const std::string& messageId, const std::string& requestKey = {});
    const std::string& requestKey() const { return requestKey_; }
    void stopDownload() {}

    bool isSuccess() const { return success_; }
    bool isRankingReward() const { return rankingReward_; }
    // The gift the server deleted (its dictionary, out of the list), null otherwise.
    Dictionary* deletedMessage() const { return deleted_.get(); }
    const std::string& messageId() const { return messageId_; }

    // The answer of a request with the given tag (public for tests of answer texts).
    void onHttpRequestCompleted(const HttpResponse& response);

private:
    void tellDelegate();
    void post(const char* path, const std::string& body, const char* tag, const std::string& requestKey);
    void takeDeletedMessage();
    // The deletion of this gift, as RequestKeys names it.
    std::string deleteAction() const;

    bool success_ = false;
    bool rankingReward_ = false;
    std::string messageId_;
    std::string requestKey_;
    RefPtr<Dictionary> deleted_;
    EventMessageLoaderDelegate* delegate_ = nullptr;
    std::function<void()> notify_;
    CallbackGuard guard_{this};
};
