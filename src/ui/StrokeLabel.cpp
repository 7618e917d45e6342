/*
 * Builds outlined text by stacking copies of one label: a ring in the outline colour, then the
 * front text over it. Text changes go to all of them, so ring and front stay alike.
 */
#include "ui/StrokeLabel.h"

#include <cmath>
#include <numbers>

#include "engine/scene/Label.h"

RefPtr<StrokeLabel> StrokeLabel::create(const std::string& text, const std::string& fontName, float fontSize,
                                        Color3B color, Color3B outlineColor, float outlineWidth) {
    auto layer = makeRef<StrokeLabel>();
    auto addCopy = [&](Color3B tint, Vec2 place) {
        auto label = Label::create(text, fontName, fontSize);
        label->setColor(tint);
        label->setPosition(place);
        layer->addChild(label);
        // The plain pointer stays valid because the layer holds the label as its child.
        return label.get();
    };
    for (int i = 0; i < kOutlineCount; ++i) {
        // The copies stand 30 degrees apart: copy 0 lies outlineWidth to the right, copy 3 the
        // same distance straight up.
        double angle = i * 30.0 * std::numbers::pi / 180;
        addCopy(outlineColor, {static_cast<float>(outlineWidth * std::cos(angle)),
                               static_cast<float>(outlineWidth * std::sin(angle))});
    }
    layer->front_ = addCopy(color, {0, 0});  // added last, so it lies in front
    return layer;
}

void StrokeLabel::setString(const std::string& text) {
    for (const auto& child : getChildren())
        if (auto* label = dynamic_cast<Label*>(child.get())) label->setString(text);
}

const std::string& StrokeLabel::getString() const { return front_->getString(); }
