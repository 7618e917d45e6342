/*
 * Keeps user and pack pairs as one string in the user defaults. Each call parses that string
 * afresh, and a change writes the whole list back and flushes it, so nothing is cached in between.
 * Entries are built from the current user's id, so a lookup matches the current player's packs
 * alone.
 */
#include "shop/PurchaseLedger.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "bridge/GameUserInfo.h"
#include "engine/platform/Log.h"
#include "engine/platform/UserDefault.h"

namespace {

// Entries "<user id>:<pack>" separated by ";".
std::vector<std::string> entries() {
    std::vector<std::string> list;
    std::stringstream text(UserDefault::getInstance().getStringForKey(PurchaseLedger::kKey));
    for (std::string entry; std::getline(text, entry, ';');)
        if (!entry.empty()) list.push_back(entry);
    return list;
}

void store(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& entry : list) text += (text.empty() ? "" : ";") + entry;
    UserDefault& defaults = UserDefault::getInstance();
    if (text.empty()) defaults.removeKey(PurchaseLedger::kKey);
    else defaults.setStringForKey(PurchaseLedger::kKey, text);
    // The record is only worth anything if it survives a crash right after the grant.
    if (!defaults.flush()) Log::error("money shop: the record of granted purchases could not be written");
}

// Pack 3 of user 42 becomes "42:3".
std::string entryOf(int pack) { return GameUserInfo::getInstance().userId + ":" + std::to_string(pack); }

} // namespace

// Repeats are kept: a pack marked twice needs two calls of clear() before isGranted() turns false.
void PurchaseLedger::markGranted(int pack) {
    auto list = entries();
    list.push_back(entryOf(pack));
    store(list);
}

bool PurchaseLedger::isGranted(int pack) {
    const auto list = entries();
    return std::find(list.begin(), list.end(), entryOf(pack)) != list.end();
}

void PurchaseLedger::clear(int pack) {
    auto list = entries();
    auto found = std::find(list.begin(), list.end(), entryOf(pack));
    // Nothing to remove means no write.
    if (found == list.end()) return;
    list.erase(found);
    store(list);
}
