#pragma once

#include <cstdint>
#include <optional>

#include "play/GameReplay.h"

class PlayLayer;

// Records the game on screen while the program runs it: told of every touch as it arrives and of
// every frame once it has run, it notices a game's screen coming and going and hands over the
// finished replay. It holds no pointer into the scene between calls.
class ReplayRecorder {
public:
    // A touch reaching the touch dispatcher (before the frame it arrives in).
    void touch(GameReplay::Phase phase, int id, float x, float y);
    // After each frame: its step and the frames the program has run.
    void afterFrame(float dt, long programFrames);
    // The program stops: a game still on screen ends here.
    void stop();
    // The replay of the game that ended last, once (nullopt when none is waiting).
    std::optional<GameReplay> takeFinished();
    // The replay up to the frame its game reached its result, once (nullopt until then): all that
    // decides the score, while the results are still on screen.
    std::optional<GameReplay> takeAtResult();
    bool isRecording() const { return recording_.has_value(); }

    // The choices the game on screen was started with, from the application's state.
    static GameReplay::Choices currentChoices();
    // Puts the choices back into the application's state before a replayed game starts.
    static void applyChoices(const GameReplay::Choices& choices);
    // The player's profile as the play screen reads it (nullopt for a guest's game), and its
    // return into the player's record before a replayed game starts (a replay without one
    // leaves the record as it is).
    static std::optional<GameReplay::Profile> currentProfile();
    static void applyProfile(const std::optional<GameReplay::Profile>& profile);
    // Both, in the order a replayed game needs them; the game is marked as played from a replay.
    static void applyStart(const GameReplay& replay);
    // The game screen of the running scene, if one is showing.
    static PlayLayer* playLayerOnScreen();

private:
    void finish();

    std::optional<GameReplay> recording_;
    const void* game_ = nullptr;  // identity of the recorded game's layer, never dereferenced
    std::optional<GameReplay> finished_;
    std::optional<GameReplay> atResult_;
    bool resultReached_ = false;  // of the game being recorded
};
