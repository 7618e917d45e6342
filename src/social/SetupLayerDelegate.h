#pragma once

class SetupLayer;

// Told when the settings panel closes, and after a logout or a withdrawal (the opener then
// returns to the login screen).
class SetupLayerDelegate {
public:
    virtual ~SetupLayerDelegate() = default;
    virtual void setupLayerExit(SetupLayer* layer) = 0;
    virtual void setupLayerLogout(SetupLayer* layer) = 0;
};
