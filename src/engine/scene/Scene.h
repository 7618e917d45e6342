#pragma once

#include "engine/scene/Node.h"

// The root of a screen on the director's scene stack. It covers the window: its content size is
// the window size and its position its lower-left corner.
class Scene : public Node {
public:
    static RefPtr<Scene> create();
    Scene();
};
