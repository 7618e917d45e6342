#pragma once

class MessageBoxLayer;

// Told when the message box has closed (the opener then reloads the player's record).
class MessageBoxLayerDelegate {
public:
    virtual ~MessageBoxLayerDelegate() = default;
    virtual void MessageBoxLayerFinishAction(MessageBoxLayer* layer) = 0;
};
