#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

class Image;

// Pixels in memory, RGBA8888, rows from the top. Backends upload them on first use and key
// their copies by uniqueId. Texture pixels are points one to one (no content scale).
class Texture2D : public Ref {
public:
    static RefPtr<Texture2D> createWithPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                              bool premultipliedAlpha, std::string name = {});
    static RefPtr<Texture2D> createWithImage(Image image, std::string name = {});

    int pixelsWide() const { return width_; }
    int pixelsHigh() const { return height_; }
    Size contentSizeInPixels() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    Size contentSize() const { return contentSizeInPixels(); }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    bool hasPremultipliedAlpha() const { return premultiplied_; }
    std::uint64_t uniqueId() const { return id_; }
    const std::string& name() const { return name_; }

    // The blend function that draws this texture's pixels as they are meant to be seen.
    BlendFunc defaultBlendFunc() const {
        return premultiplied_ ? BlendFunc::alphaPremultiplied() : BlendFunc::alphaNonPremultiplied();
    }

    // Linear (smooth) filtering is the default; nearest filtering keeps pixel edges hard.
    bool smoothFiltering() const { return smooth_; }
    void setSmoothFiltering(bool smooth) { smooth_ = smooth; }

private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
    bool premultiplied_ = false;
    bool smooth_ = true;
    std::uint64_t id_ = 0;
    std::string name_;
};
