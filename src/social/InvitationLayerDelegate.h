#pragma once

class InvitationLayer;

// Told once the invitation panel has closed and the invitation server has answered.
class InvitationLayerDelegate {
public:
    virtual ~InvitationLayerDelegate() = default;
    virtual void invitationFinishAction(InvitationLayer* layer) = 0;
};
