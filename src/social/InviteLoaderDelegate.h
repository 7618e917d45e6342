#pragma once

class InviteLoader;

// Told when the invitation server has answered (or failed to).
class InviteLoaderDelegate {
public:
    virtual ~InviteLoaderDelegate() = default;
    virtual void completionAddInvite(InviteLoader* loader) = 0;
    virtual void resInviteCount(InviteLoader* loader) = 0;
};
