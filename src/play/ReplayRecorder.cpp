/*
 * Turns the game on screen into a GameReplay, and puts a replay's start state back before it is
 * played again. While recording, touch() stamps each touch with the coming frame and afterFrame()
 * adds the step that has just run, so touch() must be called before its frame and afterFrame()
 * after it. A change of the play layer on screen starts or finishes a recording. The finished
 * replay and the copy made at the results wait in their own slots until taken. The static
 * functions read and write the same application and user state, one pair in each direction.
 */
#include "play/ReplayRecorder.h"

#include "app/GameApplication.h"
#include "bridge/GameUserInfo.h"
#include "engine/core/Dictionary.h"
#include "engine/core/PlistWriter.h"
#include "engine/core/PropertyList.h"
#include "engine/director/Director.h"
#include "engine/platform/Log.h"
#include "engine/scene/Scene.h"
#include "play/PlayLayer.h"

PlayLayer* ReplayRecorder::playLayerOnScreen() {
    Scene* scene = Director::getInstance().getRunningScene();
    return scene ? dynamic_cast<PlayLayer*>(scene->getChildByTag(PlayLayer::kTag)) : nullptr;
}

void ReplayRecorder::touch(GameReplay::Phase phase, int id, float x, float y) {
    if (!recording_) return;
    if (recording_->touches.size() >= GameReplay::kMaxTouches) return;
    // The number of steps so far is the index of the frame about to run: after 12 frames (0 to 11)
    // a touch gets frame 12.
    recording_->touches.push_back({static_cast<std::uint32_t>(recording_->steps.size()), phase, id, x, y});
}

void ReplayRecorder::afterFrame(float dt, long programFrames) {
    PlayLayer* layer = playLayerOnScreen();
    // finish() clears game_, so when one play layer replaces another within a frame, the code
    // below starts the new recording in this same call.
    if (recording_ && layer != game_) finish();
    if (recording_) {
        // A game longer than a replay holds is played on without one.
        if (recording_->steps.size() >= GameReplay::kMaxFrames) {
            Log::warning("replay: the game ran past %u frames; it is not recorded", GameReplay::kMaxFrames);
            // game_ stays set, so the check further down sees the same layer and does not start a
            // new recording in the middle of this game.
            recording_.reset();
            return;
        }
        recording_->steps.push_back(dt);
        const GameApplication& app = GameApplication::getInstance();
        // Until play starts the application still holds the last game's score.
        const bool started = app.playState >= GameApplication::Playing;
        recording_->reported.score = started ? app.playScore : 0;
        recording_->reported.maxCombo = started ? app.maxCombo : 0;
        recording_->reported.state = app.playState;
        if (!resultReached_ && app.playState >= GameApplication::Results) {
            resultReached_ = true;
            // A copy, since the recording itself goes on until the screen leaves. It already holds
            // this frame's step and reported score, and resultReached_ keeps later frames from
            // replacing it.
            atResult_ = recording_;
        }
        return;
    }
    if (!layer || layer == game_) return;
    // The game's screen entered in this frame: its draws start from its seed, and its own frames
    // are the next ones.
    game_ = layer;
    recording_.emplace();
    resultReached_ = false;
    recording_->seed = layer->seed();
    recording_->choices = currentChoices();
    recording_->profile = currentProfile();
    recording_->reported.frameOffset = programFrames;
}

// Without this a game still on screen would stay in recording_, where takeFinished() does not
// look.
void ReplayRecorder::stop() {
    if (recording_) finish();
}

void ReplayRecorder::finish() {
    // Touches of the frame that took the screen away did not reach the game.
    auto& touches = recording_->touches;
    while (!touches.empty() && touches.back().frame >= recording_->steps.size()) touches.pop_back();
    // A finished replay that nobody has taken yet is replaced here.
    finished_ = std::move(recording_);
    // A moved-from optional still counts as holding a value, so without the reset isRecording()
    // would stay true.
    recording_.reset();
    // A later game's layer may be made at the address this one had.
    game_ = nullptr;
}

std::optional<GameReplay> ReplayRecorder::takeAtResult() {
    std::optional<GameReplay> out = std::move(atResult_);
    // The move alone would leave an emptied replay behind, and the next call would hand that out
    // instead of nullopt.
    atResult_.reset();
    return out;
}

std::optional<GameReplay> ReplayRecorder::takeFinished() {
    std::optional<GameReplay> out = std::move(finished_);
    finished_.reset();
    return out;
}

GameReplay::Choices ReplayRecorder::currentChoices() {
    const GameApplication& app = GameApplication::getInstance();
    GameReplay::Choices c;
    c.miniPlay = app.isMiniPlay;
    c.tutorial = app.isTutorialPlay;
    c.startBonus = app.startBonusItemOn;
    c.hint = app.hintItemOn;
    if (const Dictionary* own = GameUserInfo::getInstance().privateDic.get()) c.missionIndex = own->intForKey("missionIndex");
    // Items beyond kMaxItems are left out, and so are entries that are not dictionaries.
    if (app.selectedItemArray)
        for (std::size_t i = 0; i < app.selectedItemArray->count() && c.items.size() < GameReplay::kMaxItems; ++i)
            if (const Dictionary* item = app.selectedItemArray->dictionaryAtIndex(i))
                c.items.push_back({item->intForKey("itemIndex"), item->intForKey("itemLevel")});
    return c;
}

std::optional<GameReplay::Profile> ReplayRecorder::currentProfile() {
    const GameUserInfo& user = GameUserInfo::getInstance();
    if (GameApplication::getInstance().isMiniPlay || !user.privateDic) return std::nullopt;
    GameReplay::Profile profile;
    profile.privatePlist = PlistWriter::document(user.privateDic.get());
    if (user.publicDic) profile.publicPlist = PlistWriter::document(user.publicDic.get());
    profile.seasonScore = user.getSeasonScore();
    profile.experience = user.exp;
    // Either text over the limit drops the whole profile, so a replay does not carry half of one.
    if (profile.privatePlist.size() > GameReplay::kMaxProfileBytes || profile.publicPlist.size() > GameReplay::kMaxProfileBytes) {
        Log::warning("replay: the profile is too large to keep; the game is kept as a guest's");
        return std::nullopt;
    }
    return profile;
}

void ReplayRecorder::applyProfile(const std::optional<GameReplay::Profile>& profile) {
    if (!profile) return;
    GameUserInfo& user = GameUserInfo::getInstance();
    // Gives a dictionary in each case. Empty text is normal: a profile recorded without a
    // publicDic has an empty publicPlist, and comes back as an empty dictionary.
    auto dictionary = [](const std::string& text, const char* which) -> RefPtr<Dictionary> {
        if (text.empty()) return Dictionary::create();
        RefPtr<Dictionary> read = PropertyList::dictionaryFromText(text);
        if (!read) Log::warning("replay: its %s profile is unreadable; the game plays with an empty one", which);
        return read ? read : Dictionary::create();
    };
    user.privateDic = dictionary(profile->privatePlist, "private");
    user.publicDic = dictionary(profile->publicPlist, "public");
    auto* first = refCast<GameUserInfo::Score>(user.scores->objectAtIndex(0));
    // The season score lives in the first entry of the score list, so one is added when there is
    // none to write to.
    if (!first) {
        auto score = makeRef<GameUserInfo::Score>();
        user.scores->addObject(score);
        first = score.get();
    }
    first->seasonScore = profile->seasonScore;
    user.exp = profile->experience;
}

void ReplayRecorder::applyStart(const GameReplay& replay) {
    GameApplication::getInstance().isReplayPlay = true;
    // The profile goes first because it replaces privateDic, and applyChoices() then writes
    // missionIndex into that dictionary. The other way round, the mission of the replay would be
    // lost.
    applyProfile(replay.profile);
    applyChoices(replay.choices);
}

void ReplayRecorder::applyChoices(const GameReplay::Choices& c) {
    GameApplication& app = GameApplication::getInstance();
    app.isMiniPlay = c.miniPlay;
    app.isTutorialPlay = c.tutorial;
    app.startBonusItemOn = c.startBonus;
    app.hintItemOn = c.hint;
    // A new array, so items chosen for an earlier game do not carry over.
    app.selectedItemArray = Array::createWithCapacity(10);
    for (const auto& item : c.items) {
        auto entry = Dictionary::create();
        entry->setInt("itemIndex", item.index);
        entry->setInt("itemLevel", item.level);
        app.selectedItemArray->addObject(entry);
    }
    // Held by reference, so a dictionary created here becomes the player's own. A replay without a
    // profile may find none.
    RefPtr<Dictionary>& own = GameUserInfo::getInstance().privateDic;
    if (!own) own = Dictionary::create();
    own->setInt("missionIndex", c.missionIndex);
}
