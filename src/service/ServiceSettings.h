#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The rules of the game service, sent to the game as its game info. One place, so the service
// and its answers never disagree.
struct ServiceSettings {
    std::string gameName = "Zumblo";
    int maxHeart = 99;
    int rechargeableHeart = 5;
    int heartRegenInterval = 12 * 60;
    int gameMessageInterval = 60 * 60;
    long long invitationInterval = 30LL * 24 * 60 * 60;
    int invitationsPerMonth = 30;
    int messageExpireDays = 30;
    int messageLimit = 100;
    // The ranking week ends at this hour (UTC) of this weekday (0 Sunday .. 6 Saturday).
    int scoreResetWday = 1;
    int scoreResetHour = 0;
    long long accessTokenLifetime = 24LL * 60 * 60;
    long long refreshTokenLifetime = 90LL * 24 * 60 * 60;
    // Profile uploads stored as sent (development only). Otherwise each upload is checked as a move
    // from the stored profile: it may not hold more money or hearts than were owned, granted or bought.
    bool trustClients = false;
    // The content tables that price what an upload owns ("config.plist" of the asset tree).
    std::string contentFile;
    // Every player is every player's friend (a LAN party, the desktop game's own service); otherwise
    // friends are made by friend code and each player sees only their own circle (a public server).
    bool everyoneFriends = true;
    // Results count as they are posted, their replays unchecked (development). Otherwise a score
    // counts (best, week, leaderboards) only once its replay has been played to it.
    bool scoresWithoutReplay = false;
    // The games' seeds follow from this number and the account's games instead of the system's
    // random source: a run of the desktop game with its own service and --seed repeats. Never on
    // a shared server, where seeds known in advance would let boards be studied before a game.
    std::optional<std::uint32_t> gameSeeds;
    // Honey events multiply a game's honey; the most a running event may give.
    int maxHoneyMultiple = 1;
};
