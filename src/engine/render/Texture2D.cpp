/*
 * Keeps a picture's pixels together with a bit map of its fully opaque ones, and lets file-backed
 * pixels leave memory. Released pixels are empty but resident, and pixels() decodes the file again
 * on demand; evicted ones stay empty until restorePixels or updatePixels fills them. Code that
 * fills or changes the pixels runs markOpaque afterwards, so isOpaque can answer without them.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/platform/Log.h"
#include "engine/render/Image.h"

RefPtr<Texture2D> Texture2D::createWithPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                              bool premultipliedAlpha, std::string name) {
    static std::atomic<std::uint64_t> nextId{1};
    // Four bytes a pixel: 2 by 3 needs exactly 24. The cast comes first so the product is not
    // computed in int.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return nullptr;
    auto t = makeRef<Texture2D>();
    t->width_ = width;
    t->height_ = height;
    t->pixels_ = std::move(rgba);
    t->premultiplied_ = premultipliedAlpha;
    t->id_ = nextId++;
    t->name_ = std::move(name);
    t->markOpaque(0, 0, width, height);
    return t;
}

RefPtr<Texture2D> Texture2D::createWithImage(Image image, std::string name) {
    return createWithPixels(image.width, image.height, std::move(image.rgba), image.premultipliedAlpha,
                            std::move(name));
}

RefPtr<Texture2D> Texture2D::createUnread(const Image& header, std::string sourceFile) {
    if (header.width <= 0 || header.height <= 0 || sourceFile.empty()) return nullptr;
    // A 1 by 1 picture passes the size check and brings the id and name; the real size and an
    // all-clear bit map replace it below.
    auto t = createWithPixels(1, 1, std::vector<std::uint8_t>(4, 0), header.premultipliedAlpha, sourceFile);
    t->width_ = header.width;
    t->height_ = header.height;
    t->opaque_.assign(static_cast<std::size_t>(t->wordsPerRow()) * header.height, 0);
    t->source_ = std::move(sourceFile);
    // Swapping with an empty vector frees the memory, which clear() would keep, and emptiness is
    // what makes pixels() read the file.
    std::vector<std::uint8_t>().swap(t->pixels_);
    return t;
}

const std::vector<std::uint8_t>& Texture2D::pixels() const {
    // An evicted texture gives an empty vector here, so callers cannot count on width * height * 4
    // bytes.
    if (!pixels_.empty() || source_.empty() || !resident_) return pixels_;
    auto image = Image::decodeFile(source_);
    if (image && image->width == width_ && image->height == height_) {
        pixels_ = std::move(image->rgba);
        // Same size but perhaps not the same picture: what is opaque follows what is drawn.
        markOpaque(0, 0, width_, height_);
    } else {
        // The file changed or went away since it was loaded: show nothing rather than garbage.
        Log::warning("texture %s: cannot read its pixels again; drawn transparent", source_.c_str());
        // Filling the buffer also stops each later call from trying the file and logging again,
        // until the pixels are released.
        pixels_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
        markOpaque(0, 0, width_, height_);
    }
    return pixels_;
}

bool Texture2D::releasePixels() {
    if (source_.empty() || pixels_.empty()) return false;
    std::vector<std::uint8_t>().swap(pixels_);
    return true;
}

bool Texture2D::evict() {
    if (source_.empty()) return false;
    std::vector<std::uint8_t>().swap(pixels_);
    // The opaque bits stay, and this flag keeps pixels() from quietly loading the file again.
    resident_ = false;
    return true;
}

bool Texture2D::restorePixels(std::vector<std::uint8_t> rgba) {
    if (rgba.size() != static_cast<std::size_t>(width_) * height_ * 4) return false;
    pixels_ = std::move(rgba);
    resident_ = true;
    markOpaque(0, 0, width_, height_);
    ++revision_;
    return true;
}

void Texture2D::updatePixels(int x, int y, int w, int h, const std::uint8_t* rgba) {
    // Must come before source_ is cleared, since the part outside the rectangle comes from that
    // file.
    pixels();  // a released texture reads its file first
    if (!resident_) {
        // pixels() gave nothing for an evicted texture, so what the rectangle does not cover
        // becomes transparent.
        pixels_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
        markOpaque(0, 0, width_, height_);
    }
    resident_ = true;
    source_.clear();  // and from now on differs from it, so it keeps its pixels
    // With x = -2 and w = 5 the columns written are 0 to 2, and each source row is read from its
    // third pixel (x0 - x = 2).
    int x0 = std::max(0, x), y0 = std::max(0, y), x1 = std::min(width_, x + w), y1 = std::min(height_, y + h);
    if (x0 >= x1 || y0 >= y1) return;
    for (int row = y0; row < y1; ++row)
        std::memcpy(&pixels_[(static_cast<std::size_t>(row) * width_ + x0) * 4],
                    rgba + (static_cast<std::size_t>(row - y) * w + (x0 - x)) * 4, static_cast<std::size_t>(x1 - x0) * 4);
    markOpaque(x0, y0, x1, y1);
    ++revision_;
}

// Expects filled pixels and a rectangle inside the picture, its x1 and y1 excluded. Bits outside
// it keep their values.
void Texture2D::markOpaque(int x0, int y0, int x1, int y1) const {
    const std::size_t words = wordsPerRow();
    opaque_.resize(words * height_);
    for (int row = y0; row < y1; ++row) {
        const std::uint8_t* alpha = &pixels_[(static_cast<std::size_t>(row) * width_ + x0) * 4 + 3];
        std::uint32_t* bits = &opaque_[row * words];
        for (int x = x0; x < x1; ++x, alpha += 4) {
            // Column 37 is bit 5 of the row's second word.
            const std::uint32_t bit = 1u << (x % 32);
            if (*alpha == 255) bits[x / 32] |= bit;
            else bits[x / 32] &= ~bit;
        }
    }
}

bool Texture2D::isOpaque(int x, int y, int w, int h) const {
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > width_ || y + h > height_) return false;
    const std::size_t words = wordsPerRow();
    const int last = x + w - 1;
    for (int row = y; row < y + h; ++row) {
        const std::uint32_t* bits = &opaque_[row * words];
        for (int word = x / 32; word <= last / 32; ++word) {
            // The bits of this word that lie inside [x, last].
            const int from = word == x / 32 ? x % 32 : 0, to = word == last / 32 ? last % 32 : 31;
            // For x = 30 and w = 5, last is 34: the first word wants bits 30 and 31, the second
            // bits 0 to 2 (mask 7). A to of 31 is handled apart because shifting a 32-bit value by
            // 32 is undefined.
            const std::uint32_t wanted = (to == 31 ? ~0u : (1u << (to + 1)) - 1) & ~((1u << from) - 1);
            if ((bits[word] & wanted) != wanted) return false;
        }
    }
    return true;
}
