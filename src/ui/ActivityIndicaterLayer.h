#pragma once

#include <string>

#include "engine/scene/Layer.h"

// The waiting overlay while a service request runs: a full-screen lock that swallows every touch
// and a turning circle at the design frame's centre. The caller adds it when the request starts
// and removes it when the answer arrives.
class ActivityIndicaterLayer : public Layer {
public:
    enum Tag { kLockTag = 1, kCircleTag = 2 };
    static constexpr const char* kCirclePicture = "loading_ani_circle.png";

    // Over a grey veil ("screenLockGray").
    static RefPtr<ActivityIndicaterLayer> create();
    // Over a clear veil ("clearBackground").
    static RefPtr<ActivityIndicaterLayer> createWithClearScreen();
    static RefPtr<ActivityIndicaterLayer> initWithBackgroundFileCName(const std::string& lockPicture);

private:
    void makeScreen(const std::string& lockPicture);
};
