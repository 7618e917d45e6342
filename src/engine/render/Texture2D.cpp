#include "engine/render/Texture2D.h"

#include <atomic>

#include "engine/render/Image.h"

RefPtr<Texture2D> Texture2D::createWithPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                              bool premultipliedAlpha, std::string name) {
    static std::atomic<std::uint64_t> nextId{1};
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return nullptr;
    auto t = makeRef<Texture2D>();
    t->width_ = width;
    t->height_ = height;
    t->pixels_ = std::move(rgba);
    t->premultiplied_ = premultipliedAlpha;
    t->id_ = nextId++;
    t->name_ = std::move(name);
    return t;
}

RefPtr<Texture2D> Texture2D::createWithImage(Image image, std::string name) {
    return createWithPixels(image.width, image.height, std::move(image.rgba), image.premultipliedAlpha,
                            std::move(name));
}
