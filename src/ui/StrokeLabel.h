#pragma once

#include <string>

#include "engine/scene/Layer.h"

class Label;

// Text with an outline: twelve copies in the outline colour around the front text, all centred
// on the node's position.
class StrokeLabel : public Layer {
public:
    static constexpr int kOutlineCount = 12;

    static RefPtr<StrokeLabel> create(const std::string& text, const std::string& fontName, float fontSize,
                                      Color3B color, Color3B outlineColor, float outlineWidth);

    // Changes the text of the front label and of every outline copy.
    void setString(const std::string& text);
    const std::string& getString() const;
    // The label in front (the last of the thirteen).
    Label* getFrontLabel() const { return front_; }

private:
    Label* front_ = nullptr;  // a child, owned by the layer
};
