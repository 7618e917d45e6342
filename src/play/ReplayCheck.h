#pragma once

#include "play/GameReplay.h"
#include "play/ReplayVerdict.h"

// Plays a replay with the game's own play and board code alone: no window, no sound, no pictures
// decoded, nothing drawn, no game service; only the rules that decide the outcome run. It uses the
// game's singletons (the director, the application), so a server runs it in a child process
// (`zumblo --check-replay FILE`), where a hostile file can only end that process.
class ReplayCheck {
public:
    // The writable directory must be set, and the program's resources found, before this.
    static ReplayVerdict run(const GameReplay& replay);
    // Hands one recorded touch to the director's dispatcher, as the player's finger did.
    static void deliver(const GameReplay::Touch& touch);
};
