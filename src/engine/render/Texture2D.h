#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

class Image;

// A picture for drawing, RGBA8888, rows from the top. Backends upload the pixels on first use and
// key their copies by uniqueId. Texture pixels are points one to one (no content scale).
//
// A texture loaded from a file (setSourceFile) need not keep its pixels in memory: once a backend
// has its own copy, or when no backend needs one (headless), releasePixels drops them and
// pixels() reads the file again if anyone asks later. Other textures keep their pixels.
class Texture2D : public Ref {
public:
    static RefPtr<Texture2D> createWithPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                              bool premultipliedAlpha, std::string name = {});
    static RefPtr<Texture2D> createWithImage(Image image, std::string name = {});
    // A texture of a file's size whose pixels are not read until someone asks for them (an image
    // from Image::readHeader). It counts as not opaque anywhere.
    static RefPtr<Texture2D> createUnread(const Image& header, std::string sourceFile);

    int pixelsWide() const { return width_; }
    int pixelsHigh() const { return height_; }
    Size contentSizeInPixels() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    Size contentSize() const { return contentSizeInPixels(); }
    // The pixels (read again from the source file when they were released).
    const std::vector<std::uint8_t>& pixels() const;
    bool hasPremultipliedAlpha() const { return premultiplied_; }
    std::uint64_t uniqueId() const { return id_; }
    const std::string& name() const { return name_; }

    // The file the pixels can be read from again; empty for pictures made in memory.
    void setSourceFile(std::string path) { source_ = std::move(path); }
    const std::string& sourceFile() const { return source_; }
    // Drops the pixels when they can be read again; true when they were dropped.
    bool releasePixels();
    bool pixelsInMemory() const { return !pixels_.empty(); }
    // True when every pixel of the rectangle (in pixels, rows from the top) has full alpha. Known
    // even while the pixels are released or evicted: a bit a pixel is kept from when they were set.
    bool isOpaque(int x, int y, int w, int h) const;

    // A texture read from a file can be evicted when no running screen holds its sheet: its pixels
    // go from memory and from the backends (which drop their copies at the end of the frame), and
    // what still draws it shows the missing-picture placeholder until it is made resident again
    // with the pixels read back from its file. The object (and the frames pointing at it) stays.
    bool isResident() const { return resident_; }
    // False for a texture made in memory: it could not be read back.
    bool evict();
    // Takes the pixels read back from the source file (the same size, else refused).
    bool restorePixels(std::vector<std::uint8_t> rgba);

    // Replaces a rectangle of the pixels (rows of w * 4 bytes, from the top); backends upload the
    // texture again. Out-of-range rectangles are clipped. The texture no longer reads its file.
    void updatePixels(int x, int y, int w, int h, const std::uint8_t* rgba);
    // Grows with each change of the pixels.
    std::uint64_t revision() const { return revision_; }

    // The blend function that draws this texture's pixels as they are meant to be seen.
    BlendFunc defaultBlendFunc() const {
        return premultiplied_ ? BlendFunc::alphaPremultiplied() : BlendFunc::alphaNonPremultiplied();
    }

    // Linear (smooth) filtering is the default; nearest filtering keeps pixel edges hard.
    bool smoothFiltering() const { return smooth_; }
    void setSmoothFiltering(bool smooth) { smooth_ = smooth; }

private:
    // Sets the bits of a rectangle from the pixels (const: re-reading released pixels may change them).
    void markOpaque(int x0, int y0, int x1, int y1) const;
    int wordsPerRow() const { return (width_ + 31) / 32; }

    int width_ = 0, height_ = 0;
    mutable std::vector<std::uint8_t> pixels_;
    mutable std::vector<std::uint32_t> opaque_;  // a bit a pixel, rows of wordsPerRow() words
    std::string source_;
    bool premultiplied_ = false;
    bool smooth_ = true;
    bool resident_ = true;
    std::uint64_t id_ = 0;
    std::uint64_t revision_ = 0;
    std::string name_;
};
