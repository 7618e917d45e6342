/*
 * Serves typed settings from one in-memory dictionary, loaded from the property list on first use
 * and written back whole by flush. The getters and setters all go through values(), which does the
 * loading, so nothing has to be opened beforehand. Changes made since the last flush are lost on
 * reset, which drops the dictionary.
 */
#include "engine/platform/UserDefault.h"

#include <charconv>

#include "engine/core/PlistWriter.h"
#include "engine/core/PropertyList.h"
#include "engine/core/String.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/KeptCopies.h"
#include "engine/platform/Log.h"

namespace {
constexpr const char* kFileName = "UserDefault.plist";
// Owner-only: the file holds tokens.
constexpr unsigned kFileMode = 0600;
// The next flush replaces the file, so what it held is kept beside it first.
void keepUnreadable(const std::string& path) {
    auto text = FileUtils::readText(path);
    std::string kept = text ? KeptCopies::keep(FileUtils::getInstance().getWritablePath(), "UserDefault_unreadable_",
                                               ".plist", *text)
                            : std::string();
    Log::warning("user defaults in %s are unreadable; starting empty (the file is kept as %s)", path.c_str(),
                 kept.empty() ? "nothing" : kept.c_str());
}

} // namespace

UserDefault& UserDefault::getInstance() {
    static UserDefault instance;
    return instance;
}

std::string UserDefault::filePath() const { return FileUtils::getInstance().getWritablePath() + kFileName; }

Dictionary& UserDefault::values() {
    if (!values_) {
        std::string path = filePath();
        if (FileUtils::isFileExist(path)) {
            values_ = PropertyList::dictionaryFromFile(path);
            if (!values_) keepUnreadable(path);
        }
        // Reached for a missing file and for a failed load alike, so the dereference below always
        // has a dictionary.
        if (!values_) values_ = Dictionary::create();
    }
    return *values_;
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& fallback) {
    auto s = values().stringForKey(key);
    return s ? s->str() : fallback;
}

int UserDefault::getIntegerForKey(const std::string& key, int fallback) {
    auto s = values().stringForKey(key);
    // The fallback covers only a null result from the lookup; text that is present goes through
    // intValue, whatever it holds.
    return s ? s->intValue() : fallback;
}

bool UserDefault::getBoolForKey(const std::string& key, bool fallback) {
    auto s = values().stringForKey(key);
    return s ? s->boolValue() : fallback;
}

double UserDefault::getDoubleForKey(const std::string& key, double fallback) {
    auto s = values().stringForKey(key);
    return s ? s->doubleValue() : fallback;
}

bool UserDefault::hasKey(const std::string& key) { return values().hasKey(key); }

// A property list cannot carry a NUL: such a value is refused rather than written damaged.
void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    if (!PlistWriter::canCarry(key) || !PlistWriter::canCarry(value)) {
        Log::warning("user default %s: a text holding a NUL character is refused", key.c_str());
        return;
    }
    values().setText(key, value);
}

void UserDefault::setIntegerForKey(const std::string& key, int value) { values().setInt(key, value); }

void UserDefault::setBoolForKey(const std::string& key, bool value) { values().setText(key, value ? "1" : "0"); }

void UserDefault::setDoubleForKey(const std::string& key, double value) {
    char buffer[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // whatever the locale: 0.1 becomes "0.1". It writes no terminating NUL, so the end of the text
    // is taken from result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    values().setText(key, std::string(buffer, result.ptr));
}

void UserDefault::removeKey(const std::string& key) { values().removeObjectForKey(key); }

bool UserDefault::flush() {
    // If nothing is in memory yet, values() loads the file first, so a flush straight after reset
    // writes the stored settings back instead of an empty list.
    return FileUtils::writeText(filePath(), PlistWriter::document(&values()), kFileMode);
}

void UserDefault::reset() { values_ = nullptr; }
