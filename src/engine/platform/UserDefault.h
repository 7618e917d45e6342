#pragma once

#include <string>

#include "engine/core/Dictionary.h"

// Small key-value settings kept as a property list ("UserDefault.plist") in the writable
// directory. The file is owner-only (0600): it holds tokens. Changes stay in memory until flush.
class UserDefault {
public:
    static UserDefault& getInstance();

    std::string getStringForKey(const std::string& key, const std::string& fallback = "");
    int getIntegerForKey(const std::string& key, int fallback = 0);
    bool getBoolForKey(const std::string& key, bool fallback = false);
    double getDoubleForKey(const std::string& key, double fallback = 0.0);
    bool hasKey(const std::string& key);

    void setStringForKey(const std::string& key, const std::string& value);
    void setIntegerForKey(const std::string& key, int value);
    void setBoolForKey(const std::string& key, bool value);
    void setDoubleForKey(const std::string& key, double value);
    void removeKey(const std::string& key);

    bool flush();
    std::string filePath() const;
    // Forgets what is in memory; the next read loads the file again (tests, a changed directory).
    void reset();

private:
    UserDefault() = default;
    Dictionary& values();
    RefPtr<Dictionary> values_;
};
