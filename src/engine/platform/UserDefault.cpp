#include "engine/platform/UserDefault.h"

#include <charconv>

#include "engine/core/PlistWriter.h"
#include "engine/core/PropertyList.h"
#include "engine/core/String.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"

namespace {
constexpr const char* kFileName = "UserDefault.plist";
// Owner-only: the file holds tokens.
constexpr unsigned kFileMode = 0600;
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
            if (!values_) Log::warning("user defaults in %s are unreadable; starting empty", path.c_str());
        }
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

void UserDefault::setStringForKey(const std::string& key, const std::string& value) { values().setText(key, value); }

void UserDefault::setIntegerForKey(const std::string& key, int value) { values().setInt(key, value); }

void UserDefault::setBoolForKey(const std::string& key, bool value) { values().setText(key, value ? "1" : "0"); }

void UserDefault::setDoubleForKey(const std::string& key, double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    values().setText(key, std::string(buffer, result.ptr));
}

void UserDefault::removeKey(const std::string& key) { values().removeObjectForKey(key); }

bool UserDefault::flush() {
    return FileUtils::writeText(filePath(), PlistWriter::document(&values()), kFileMode);
}

void UserDefault::reset() { values_ = nullptr; }
