/*
 * Keeps replays as numbered files in one directory, with the best-scoring one beside them. The
 * directory listing is the only record of which numbers are used, so nothing has to be remembered
 * between runs. keep() writes the new file first, then removes the old ones, then updates the
 * best.
 */
#include "play/ReplayShelf.h"

#include <filesystem>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"

namespace fs = std::filesystem;

namespace {
// N of "game-N.zrpl", or nullopt for any other name.
std::optional<long> gameNumber(const std::string& name) {
    constexpr std::string_view prefix = "game-", suffix = ".zrpl";
    // At least one digit must stand between the two parts: "game-.zrpl" is refused, "game-7.zrpl"
    // passes.
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // std::stol would accept a sign or stop at a letter, and throws when the number is out of
    // range.
    if (digits.size() > 12 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stol(digits);
}
}

ReplayShelf ReplayShelf::player() { return ReplayShelf(FileUtils::getInstance().getWritablePath() + "replays"); }

ReplayShelf::ReplayShelf(std::string directory) : directory_(std::move(directory)) {
    if (!directory_.empty() && directory_.back() != '/') directory_ += '/';
}

std::optional<long> ReplayShelf::highestNumber() const {
    std::optional<long> highest;
    std::error_code error;
    // A directory that cannot be opened gives an empty loop, hence nullopt.
    for (const auto& entry : fs::directory_iterator(directory_, error))
        if (auto n = gameNumber(entry.path().filename().string()); n && (!highest || *n > *highest)) highest = n;
    return highest;
}

std::string ReplayShelf::keep(const GameReplay& replay) {
    std::error_code error;
    fs::create_directories(directory_, error);
    if (error) {
        Log::warning("replay: cannot make %s (%s); the game's replay is not kept", directory_.c_str(), error.message().c_str());
        return "";
    }
    const long number = highestNumber().value_or(0) + 1;
    const std::string path = directory_ + "game-" + std::to_string(number) + ".zrpl";
    // Returning here leaves the older games in place when the new one could not be written.
    if (!replay.save(path)) return "";
    // With five kept, writing game 8 removes 3 and below and leaves 4 to 8.
    for (const auto& entry : fs::directory_iterator(directory_, error))
        if (auto n = gameNumber(entry.path().filename().string()); n && *n <= number - kKeptGames) fs::remove(entry.path(), error);
    std::optional<GameReplay> best = fs::exists(bestPath()) ? GameReplay::load(bestPath()) : std::nullopt;
    // An equal score leaves the earlier best in place.
    if (!best || replay.reported.score > best->reported.score) replay.save(bestPath());
    return path;
}
