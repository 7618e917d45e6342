#pragma once

class AlertLayer;

// Told which button of an alert was pressed: 0 for yes / confirm / buy, 1 for no / close. The
// alert does not close itself; the delegate removes it.
class AlertLayerDelegate {
public:
    virtual ~AlertLayerDelegate() = default;
    virtual void alertButtonAction(AlertLayer* alert, int button) = 0;
};
