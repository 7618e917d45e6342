/*
 * Runs the sound and the move as two parallel actions on the board, so a different `seconds`
 * changes the move but not the sound's fixed delay.
 */
#include "ui/PanelSlide.h"

#include "app/GameApplication.h"
#include "engine/action/Actions.h"
#include "engine/scene/Node.h"

void PanelSlide::dropIn(Node* board, Point to, float seconds) {
    board->runAction(Sequence::create(DelayTime::create(kSoundDelay),
                                      CallFunc::create([] { GameApplication::getInstance().playEffect(kSound); })));
    board->runAction(EaseElasticInOut::create(MoveTo::create(seconds, to), 1.0f));
}
