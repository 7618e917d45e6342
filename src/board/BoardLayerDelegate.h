#pragma once

// What the board asks of the screen that owns it (the play screen): the board never includes
// that screen, it reports here.
class BoardLayerDelegate {
public:
    virtual ~BoardLayerDelegate() = default;

    // The board has settled after the time was up: finish the game.
    virtual void gameOverAction() = 0;
    // Effects the owner shows around the board; owners without them may ignore these.
    virtual void makeThunder() {}
    virtual void shakeOn() {}
    virtual void shakeOff() {}
    virtual void makeStarForBonusTime() {}
    virtual void banusTimeStartAction() {}
};
