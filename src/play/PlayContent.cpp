/*
 * Fills the shared content table from the first config.plist it finds, and keeps a table that
 * already has entries.
 */
#include "play/PlayContent.h"

#include "engine/core/Dictionary.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "profile/ContentTables.h"

void PlayContent::ensureLoaded() {
    // An empty table counts as not loaded, so a later call tries again.
    if (ContentTables::config() != nullptr && ContentTables::config()->count() != 0) return;
    // A copy kept by an asset update comes first, as for the sprite sheets.
    std::string kept = FileUtils::getInstance().getWritablePath() + "assets/config.plist";
    std::string path = FileUtils::isFileExist(kept) ? kept : FileUtils::getInstance().fullPathForFilename("config.plist");
    // An empty path means no file was found and skips the load.
    if (RefPtr<Dictionary> config = path.empty() ? nullptr : ContentTables::loadFile(path)) {
        ContentTables::setConfig(config);
        return;
    }
    Log::warning("no readable config.plist; the game runs with the built-in defaults");
}
