#pragma once

#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/scene/Node.h"
#include "social/InviteLoaderDelegate.h"

class HttpResponse;

// The invitation server's client: reads the player's invitation count and adds to it. The
// delegate is told whatever the outcome; the loader keeps itself alive until its answer.
class InviteLoader : public Node {
public:
    static constexpr const char* kCountTag = "GETCOUNT_MESSAGE";
    static constexpr const char* kAddTag = "ADDCOUNT_MESSAGE";
    static constexpr const char* kAddAction = "addInviteCount";  // as RequestKeys names it
    static constexpr const char* kInvitePath = "invite/ver1.0/";

    static RefPtr<InviteLoader> create();
    // The user default "invite_server_url", else below the maker's server root.
    static std::string baseUrl();

    void setDelegate(InviteLoaderDelegate* delegate, const CallbackGuard& guard);
    void reqInviteCount();
    // Adds n invitations, or first an addition whose answer never came, was cut or was a server
    // fault (its n, at most this one, with its first key), so the server counts it once; added()
    // says which was sent and the caller sends the rest afterwards.
    void addInviteCount(int n);

    bool isSuccess() const { return success_; }
    // The count the server answered (also after an addition, when it says), -1 when it did not.
    int count() const { return count_; }
    int added() const { return added_; }

    void onHttpRequestCompleted(const HttpResponse& response);

private:
    static std::string additionBody(int n);
    // The AddValue of the player's unsettled addition, 0 when there is none.
    static int unsettledAddition();
    void post(const char* path, const std::string& body, const char* tag, const std::string& requestKey = {});

    bool success_ = false;
    int count_ = -1;
    int added_ = 0;
    std::function<void(const std::string& tag)> notify_;
};
