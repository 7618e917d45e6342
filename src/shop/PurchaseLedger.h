#pragma once

#include <string>

// The diamond packs whose diamonds this device has granted and saved but whose store order is not
// finished yet, kept in the user defaults per player so a restart does not grant them again: a
// store that still reports such an order as paid and undelivered only gets it finished.
class PurchaseLedger {
public:
    static constexpr const char* kKey = "iap_granted_finish_pending";

    static void markGranted(int pack);
    static bool isGranted(int pack);
    static void clear(int pack);
};
