#pragma once

#include <string>

// Bridge texts as they may appear in the log: the values of "access_token" and "refresh_token"
// members are hidden wherever they occur.
class BridgeLogText {
public:
    static constexpr const char* kHidden = "<hidden>";
    static std::string forLog(const std::string& text);
    // The form of a single token value in a log line.
    static const char* tokenForLog(const std::string& token) { return token.empty() ? "" : kHidden; }
};
