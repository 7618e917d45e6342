#pragma once

// The game content (config.plist) a game plays with: the copy an asset update kept in the
// writable directory, else the one among the resources, else the built-in defaults.
class PlayContent {
public:
    // Loads it unless some content is loaded already.
    static void ensureLoaded();
};
