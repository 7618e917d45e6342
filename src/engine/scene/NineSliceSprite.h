#pragma once

#include <string>

#include "engine/render/DrawList.h"
#include "engine/scene/Node.h"

class SpriteFrame;

// A picture stretched to any size in nine parts: the corners keep their size, the edges stretch
// along their length and the middle both ways, so a rounded box stays crisp at any width. The
// caps (the unstretched border) are a third of the picture each side unless set. A missing
// picture draws the engine's placeholder, stretched.
class NineSliceSprite : public Node {
public:
    static RefPtr<NineSliceSprite> createWithSpriteFrameName(const std::string& name);
    static RefPtr<NineSliceSprite> createWithSpriteFrame(RefPtr<SpriteFrame> frame);

    // The border widths in the picture's points: left, right, bottom, top.
    void setCapInsets(float left, float right, float bottom, float top);
    // The content size is the drawn size (the picture's size at creation).
    void setPreferredSize(Size size) { setContentSize(size); }
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    bool isPlaceholder() const { return placeholder_; }

    void draw(DrawList& list, const AffineTransform& transform) override;

    // The nine quads' edges along one axis: picture-side and drawn-side stops (4 each).
    struct Stops {
        float source[4];
        float target[4];
    };
    static Stops stops(float pictureLength, float capLow, float capHigh, float drawnLength);

private:
    RefPtr<SpriteFrame> frame_;
    bool placeholder_ = false;
    float left_ = -1, right_ = -1, bottom_ = -1, top_ = -1;  // -1: a third
};
