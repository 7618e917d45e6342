#pragma once

#include <functional>

#include "engine/core/Ref.h"
#include "ui/AlertLayerDelegate.h"

class AlertLayer;

// The desktop store's own payment sheet, shown before it charges as a phone's store shows one:
// the pack, its price, a pay and a cancel button, over whatever screen is running.
class PaymentSheet : public Ref, public AlertLayerDelegate {
public:
    static constexpr int kTag = 9100;
    static constexpr int kZ = 10000;
    using Decision = std::function<void(bool pay)>;

    // Shows the sheet for a diamond pack of the content; a pack the content lacks is refused
    // at once (logged). A sheet already shown is answered as cancelled first.
    static void ask(int pack, Decision decided);
    // The sheet on the running screen, null when none.
    static AlertLayer* shown();

    void alertButtonAction(AlertLayer* alert, int button) override;

private:
    explicit PaymentSheet(Decision decided) : decided_(std::move(decided)) {}
    void decide(AlertLayer* alert, bool pay);

    Decision decided_;
};
