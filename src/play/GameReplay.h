#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// Everything that decides one game's outcome, so the game can be played again anywhere with the
// same result: the seed of its random draws, the choices made before it, every frame's time step
// and every touch with the frame it arrived in. Stored as a small versioned, zlib-compressed file
// ("ZRPL", version, size, then the packed record) that the game service can check as well.
// Version 2 adds the player's profile as the game read it (a version 1 file has none, and
// replays as a guest's game would).
class GameReplay {
public:
    static constexpr std::uint32_t kVersion = 2;
    static constexpr std::uint32_t kOldestVersion = 1;
    // Bounds on what a file from outside may hold: a game of half an hour at 60 frames a second.
    static constexpr std::size_t kMaxFileBytes = 4u << 20;
    static constexpr std::size_t kMaxRecordBytes = 16u << 20;
    static constexpr std::uint32_t kMaxFrames = 60 * 60 * 30;
    static constexpr std::uint32_t kMaxTouches = 400000;
    static constexpr std::uint32_t kMaxItems = 16;
    static constexpr float kMaxStep = 0.25f;
    static constexpr std::uint32_t kMaxProfileBytes = 256u << 10;

    enum class Phase : std::uint8_t { Began, Moved, Ended, Cancelled };
    struct Touch {
        std::uint32_t frame = 0;  // index of the frame it arrived before
        Phase phase = Phase::Began;
        std::int32_t id = 0;
        float x = 0, y = 0;  // window points
        bool operator==(const Touch&) const = default;
    };
    struct Item {
        std::int32_t index = 0, level = 0;
        bool operator==(const Item&) const = default;
    };
    // What the player chose before the game.
    struct Choices {
        bool miniPlay = false, tutorial = false, startBonus = false, hint = false;
        std::int32_t missionIndex = -1;
        std::vector<Item> items;
        bool operator==(const Choices&) const = default;
    };
    // The player's own profile when the game started, as the play screen reads it: the king,
    // its powers and colour, the weapon and outfit, the item levels and money (the private and
    // public profile dictionaries as property-list text), the season score that decides the
    // time-extension offer and the experience whose level sets the results' level bonus. Absent
    // for a guest's game.
    struct Profile {
        std::string privatePlist, publicPlist;
        std::int64_t seasonScore = 0;
        std::int64_t experience = 0;
        bool operator==(const Profile&) const = default;
    };
    // What the game reported when it ended (checked against the replay, never believed).
    struct Reported {
        std::int32_t score = 0, maxCombo = 0, state = 0;
        std::int64_t frameOffset = 0;  // the program's frames before the game's first
        std::int64_t season = 0;       // the account after the game, as the result line showed it
        std::int32_t honey = 0;
        bool operator==(const Reported&) const = default;
    };

    std::uint32_t seed = 0;
    Choices choices;
    std::optional<Profile> profile;
    Reported reported;
    std::vector<float> steps;  // one a frame, seconds
    std::vector<Touch> touches;

    bool operator==(const GameReplay&) const = default;

    std::string encode() const;
    // Nullopt (and a log line naming the source and the fault) for a file that is not a replay
    // of this version or breaks a bound.
    static std::optional<GameReplay> decode(const std::string& bytes, const std::string& source);
    bool save(const std::string& path) const;
    static std::optional<GameReplay> load(const std::string& path);
    // From a stream (a pipe, standard input), reading no more than a file may hold.
    static std::optional<GameReplay> read(std::istream& in, const std::string& source);

};
