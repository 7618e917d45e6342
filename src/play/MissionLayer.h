#pragma once

#include <array>

#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "play/MissionLayerDelegate.h"
#include "play/PickerView.h"

// The mission slot machine over the item selection: it draws one of the six missions, spins
// its reel to stop on it, shows the reward and a start button, and hands the mission to its
// delegate once. The player can neither choose nor draw again.
class MissionLayer : public Layer, public PickerViewDataSource, public PickerViewDelegate {
public:
    static constexpr int kMissionCount = 6;
    static constexpr std::array<const char*, kMissionCount> kMissionNames = {
        "20combo", "40combo", "60combo", "100000point", "200000point", "300000point"};
    static constexpr float kSpinSpeed = 12;
    static constexpr float kSpinRate = 3;
    static constexpr int kSpinRepeats = 3;

    static RefPtr<MissionLayer> create();

    void setDelegate(MissionLayerDelegate* delegate) { delegate_ = delegate; }
    int missionIndex() const { return missionIndex_; }
    PickerView* picker() const { return picker_.get(); }
    Sprite* board() const { return board_.get(); }
    // The start button, once the reel has stopped (null before).
    Menu* startMenu() const { return startMenu_.get(); }

    void onEnter() override;
    void menuDown();
    void moveDownEffect();
    void startAction(Ref* sender);

    int numberOfComponentsInPickerView(PickerView*) override { return 1; }
    int numberOfRowInpickerView(PickerView*, int) override { return kMissionCount; }
    float rowHightOfPickerView(PickerView*, int) override;
    float widthOfPickerView(PickerView*, int) override { return 387; }
    RefPtr<Node> nodeOfPickerView(PickerView*, int row, int component, Node* reusable) override;
    void didSelect(PickerView*, int, int) override;
    Size sizeOfPickerView(PickerView*) override;
    RefPtr<Node> overlayImage(PickerView*) override;
    void onDoneSpinning(PickerView*, int component) override;

private:
    bool init();
    Point above(float y) const;

    MissionLayerDelegate* delegate_ = nullptr;
    RefPtr<PickerView> picker_;
    RefPtr<Sprite> board_;
    RefPtr<Node> light_;
    RefPtr<Menu> startMenu_;
    int missionIndex_ = 0;
    bool entered_ = false;
    bool started_ = false;
};
