#pragma once

class Array;

// What one game earned, computed once when the board has settled: the experience, the level
// bonus, the honey (with the honey events), the record and the climb in the friends ranking.
// Every value is derived from the score, the board's honey and the profile as it was before
// the game, so computing it changes nothing; the results screen grants and uploads it.
struct GameResult {
    // Honey beyond this is not paid: the profile's readers cap amounts there too.
    static constexpr long long kMaxHoney = 1000000000;
    static constexpr int kLevel5Diamonds = 10;
    static constexpr int kLevelUpHearts = 5;

    int score = 0;
    int expGained = 0;
    bool levelUp = false;
    int newLevel = 1;  // the level the player has after this game
    bool level5Gift = false;
    int honey = 0;
    int levelBonus = 0;
    int finalScore = 0;
    bool newRecord = false;
    int myRank = 0;
    int newRank = 0;
    bool miniPlay = false;

    // From the current profile, friends and action events.
    static GameResult compute(int score, int boardHoney, bool miniPlay);

    static int experienceFor(int score);
    // levelBefore is the player's level before this game (1 for a new player).
    static int levelBonusFor(int score, int levelBefore);
    // The honey times every active "specialTime" honey multiple, clamped to 0..kMaxHoney.
    static int honeyWithEvents(long long honey, const Array* events);
    static bool hasLevel5Event(const Array* events);
    // The place the player reaches: friends above with a season score not higher are passed.
    static int climbFrom(const Array* friends, int myRank, long long finalScore);
};
