/*
 * Turns a replay verdict into one tagged text line and finds such a line again in mixed output.
 * Numbers are looked up by key in the part before the first " reason=", so their order does not
 * matter to the reader. A tagged line with an absent or malformed number is passed over, and the
 * search goes on with the next line.
 */
#include "play/ReplayVerdict.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

constexpr const char* kTag = "replay-check ";

// The value of "key=" in the line's fields before the reason.
std::optional<std::string> field(const std::string& fields, const std::string& key) {
    std::istringstream words(fields);
    std::string word;
    // The "=" is part of the match: key "score" takes "12" from "score=12" but nothing from
    // "scores=12".
    while (words >> word)
        if (word.size() > key.size() && word.compare(0, key.size() + 1, key + "=") == 0) return word.substr(key.size() + 1);
    return std::nullopt;
}

template <typename T>
bool number(const std::string& fields, const std::string& key, T& out) {
    std::optional<std::string> text = field(fields, key);
    if (!text) return false;
    std::istringstream in(*text);
    T value{};
    // The whole text has to be used up: "12" passes, "12x" and an empty value fail and leave out
    // as it was.
    if (!(in >> value) || !in.eof()) return false;
    out = value;
    return true;
}

} // namespace

std::string ReplayVerdict::format() const {
    char head[256];
    // Infinite or NaN seconds are written as 0.000, because stream extraction would not read them
    // back.
    std::snprintf(head, sizeof head, "%sreached=%d score=%d maxCombo=%d honey=%d state=%d seed=%" PRIu32 " frames=%" PRIu32
                                     " seconds=%.3f reason=",
                  kTag, reached ? 1 : 0, score, maxCombo, honey, state, seed, frames, std::isfinite(seconds) ? seconds : 0.0);
    std::string reasonText = reached && reason.empty() ? "ok" : reason;
    // A line break inside the reason would cut it short, as parse works line by line.
    for (char& c : reasonText)
        if (c == '\n' || c == '\r') c = ' ';
    return head + reasonText + "\n";
}

std::optional<ReplayVerdict> ReplayVerdict::parse(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, std::char_traits<char>::length(kTag), kTag) != 0) continue;
        const std::size_t reasonAt = line.find(" reason=");
        if (reasonAt == std::string::npos) continue;
        const std::string fields = line.substr(0, reasonAt);
        ReplayVerdict v;
        int reached = 0;
        if (!number(fields, "reached", reached) || !number(fields, "score", v.score) ||
            !number(fields, "maxCombo", v.maxCombo) || !number(fields, "honey", v.honey) || !number(fields, "state", v.state) ||
            !number(fields, "seed", v.seed) || !number(fields, "frames", v.frames) || !number(fields, "seconds", v.seconds))
            continue;
        v.reached = reached == 1;
        // 8 is the length of " reason=".
        v.reason = line.substr(reasonAt + 8);
        return v;
    }
    return std::nullopt;
}
