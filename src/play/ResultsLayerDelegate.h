#pragma once

// Told when the results are over: everything of the game is uploaded and the player has seen
// every panel, so the play screen may leave.
class ResultsLayerDelegate {
public:
    virtual ~ResultsLayerDelegate() = default;
    virtual void resultsFinished() = 0;
};
