#pragma once

#include <vector>

#include "engine/core/Geometry.h"
#include "engine/render/DrawList.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Layer.h"

// A straight bar gauge: the filled fraction of a rectangle (in the gauge's own units), the
// picture stretched over the filled part and tinted. The unfilled part is not drawn.
class Gauge : public Layer {
public:
    static constexpr const char* kBarPicture = "1px_none_color_bar.png";

    static RefPtr<Gauge> create(const Rect& rect, float rate, Color4B color);

    // The filled fraction, 0 to 1; the next frame draws it.
    void setRate(float rate) { gaugeRate_ = rate; }
    float getRate() const { return gaugeRate_; }
    const Rect& getGaugeRect() const { return gaugeRect_; }
    Color4B getGaugeColor() const { return gaugeColor_; }
    Texture2D* getGaugeTexture() const { return gaugeTexture_->texture().get(); }

    void draw(DrawList& list, const AffineTransform& transform) override;

protected:
    // One corner of a strip: place in the gauge's units, picture coordinates (0..1, v = 0 at the
    // picture's top row), colour.
    struct StripVertex {
        Vec2 position;
        Vec2 texCoord;
        Color4B color;
    };

    void init(const Rect& rect, float rate, Color4B color, const char* picture);
    // Draws the fill.
    virtual void drawTexture(DrawList& list, const AffineTransform& transform);
    // A triangle strip over the gauge's picture, drawn with the picture's own blending.
    void drawStrip(DrawList& list, const AffineTransform& transform, const std::vector<StripVertex>& strip) const;

    Rect gaugeRect_;
    float gaugeRate_ = 0;
    RefPtr<SpriteFrame> gaugeTexture_;  // the picture: its texture and its place in it
    Color4B gaugeColor_;
};
