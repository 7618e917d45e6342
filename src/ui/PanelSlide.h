#pragma once

#include "engine/core/Geometry.h"

class Node;

// How a panel's board comes down onto the screen: it starts moving at once, on an elastic
// in-out ease of period 1, and the board-down sound plays 0.7 s later, as it arrives.
class PanelSlide {
public:
    static constexpr float kSoundDelay = 0.7f;
    static constexpr float kSeconds = 1.5f;
    static constexpr const char* kSound = "sound/board_down.mp3";

    // Both run on the board, so stopping its actions stops the sound too.
    static void dropIn(Node* board, Point to, float seconds = kSeconds);
};
