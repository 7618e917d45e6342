/*
 * Watches the play layer once a frame and turns the disappearance of a game into one printed line
 * and one listener call. A game moves from onScreen_, refreshed by each afterFrame, to ended_,
 * where it waits until dueAt_. When the program stops, finish prints what either member still
 * holds, the older game first.
 */
#include "main/ResultLines.h"

#include <cstdio>

#include "app/GameApplication.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "play/PlayLayer.h"
#include "profile/JxCommonUtil.h"

std::optional<ResultLines::Game> ResultLines::gameOnScreen(long frames) {
    const Scene* scene = Director::getInstance().getRunningScene();
    if (!scene || !dynamic_cast<const PlayLayer*>(scene->getChildByTag(PlayLayer::kTag))) return std::nullopt;
    const GameApplication& app = GameApplication::getInstance();
    // Until play starts the application still holds the last game's score.
    if (app.playState < GameApplication::Playing) return Game{0, 0, app.playState, frames};
    return Game{app.playScore, app.maxCombo, app.playState, frames};
}

void ResultLines::afterFrame(long frames) {
    std::optional<Game> now = gameOnScreen(frames);
    if (onScreen_ && !now) {
        // ended_ has room for one game, so an earlier one still waiting is printed at once, before
        // its delay is over. Otherwise a game found gone at frame 1000 is printed by the call for
        // frame 1060.
        if (ended_) print(*ended_);
        ended_ = onScreen_;
        dueAt_ = frames + kReloadFrames;
    }
    onScreen_ = now;
    if (ended_ && frames >= dueAt_) {
        print(*ended_);
        ended_.reset();
    }
}

void ResultLines::finish(long frames) {
    if (ended_) print(*ended_);
    ended_.reset();
    if (onScreen_) print({onScreen_->score, onScreen_->maxCombo, onScreen_->state, frames});
    onScreen_.reset();
}

std::string ResultLines::format(const Line& line) {
    char text[192];
    std::snprintf(text, sizeof text, "result score=%d maxCombo=%d state=%d frames=%ld season=%lld honey=%d\n", line.score,
                  line.maxCombo, line.state, line.frames, line.season, line.honey);
    return text;
}

void ResultLines::print(const Game& game) {
    const Line line{game.score, game.maxCombo, game.state, game.frames, JxCommonUtil::getSeasonScore(),
                    JxCommonUtil::getGoldMoney()};
    std::fputs(format(line).c_str(), stdout);
    std::fflush(stdout);
    if (listener_) listener_(line);
}
