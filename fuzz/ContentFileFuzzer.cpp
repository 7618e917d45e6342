// Files the game reads from disk: the first byte picks the content file ("config.plist", read as
// the asset update reads it, then every table entry through the content readers) or the user
// defaults ("UserDefault.plist", read and written back as the game does at its next change).
#include <fstream>
#include <functional>

#include "FuzzSupport.h"
#include "app/AssetsDownload.h"
#include "engine/platform/UserDefault.h"
#include "profile/ContentTables.h"
#include "shop/MoneyShopPage.h"

namespace {

// The stream is a temporary, closed at the end of the statement, so the file is complete before a
// reader opens it. Binary mode keeps the input's bytes as they are.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The table must not be null. Entries that are not dictionaries are skipped, so the callback can
// use its argument without a check.
void eachEntry(const Array* table, const std::function<void(const Dictionary*)>& read) {
    for (std::size_t i = 0; i < table->count(); ++i) {
        if (auto entry = refCast<Dictionary>(table->objectAtIndex(i))) read(entry);
    }
}

// Results are thrown away throughout: the point is that each reader survives whatever types and
// values the entry holds.
void readContent(const std::string& text) {
    const std::string path = FileUtils::getInstance().getWritablePath() + "config.plist";
    writeFile(path, text);
    RefPtr<Dictionary> config = AssetsDownload::readContentFile(path);
    // Input that does not read as a content file ends here, before the shared tables are touched.
    if (!config) return;
    ContentTables::setConfig(config);
    auto priced = [](const Dictionary* entry) { (void)ContentTables::priceOf(entry); };
    eachEntry(ContentTables::kings(), priced);
    eachEntry(ContentTables::weapons(), priced);
    eachEntry(ContentTables::accessories(), [](const Dictionary* entry) {
        (void)ContentTables::priceOf(entry);
        (void)ContentTables::isAccessoryOffered(entry, 10);
        (void)ContentTables::accessoryColorIndex(entry);
    });
    eachEntry(ContentTables::items(), [](const Dictionary* entry) { (void)ContentTables::itemAnimation(entry); });
    eachEntry(ContentTables::playPurchases(), [](const Dictionary* entry) {
        for (int level : {0, 1, 5}) {
            (void)ContentTables::isPlayOfferAvailable(entry, level);
            (void)ContentTables::playOfferResultLevel(entry, level);
        }
    });
    eachEntry(ContentTables::moneyShopPages(), [](const Dictionary* entry) { (void)ContentTables::moneyShopButtonNames(entry); });
    for (int type : {MoneyShopPage::kGold, MoneyShopPage::kHeart, MoneyShopPage::kDiamond}) {
        MoneyShopPage page = MoneyShopPage::ofType(type);
        (void)page.title();
        // Asks for one index beyond each end of 0 to kPackCount - 1, so the out-of-range handling
        // of pack() runs too.
        for (int pack = -1; pack <= MoneyShopPage::kPackCount; ++pack) (void)page.pack(pack);
    }
    (void)ContentTables::doctor();
    // The configuration outlives this call, so an empty one replaces it; otherwise the next input
    // would start with this one's tables.
    ContentTables::setConfig(Dictionary::create());
}

void readUserDefaults(const std::string& text) {
    UserDefault& defaults = UserDefault::getInstance();
    writeFile(defaults.filePath(), text);
    // Drops what an earlier input left in memory, so the lookups below work from the file just
    // written.
    defaults.reset();
    (void)defaults.getStringForKey("access_token");
    (void)defaults.getIntegerForKey("Refusal");
    defaults.setStringForKey("fuzz", "written");
    // A failed write ends the run without a verdict; the trap below is for a value that was
    // reported as written and then not found.
    if (!defaults.flush()) return;
    // Without this second reset the comparison could be met from memory and would say nothing
    // about the file.
    defaults.reset();
    if (defaults.getStringForKey("fuzz") != "written") __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzing();
    // Needed before data[0] is read, and because size - 1 would wrap round to a huge length for an
    // empty input.
    if (size == 0) return 0;
    std::string text = textOf(data + 1, size - 1);
    // Only the lowest bit counts: a first byte of 0x31 goes to the user defaults, 0x30 to the
    // content file.
    if (data[0] & 1) readUserDefaults(text);
    else readContent(text);
    return 0;
}
