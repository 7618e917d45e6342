#include "SpriteSheet.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "Plist.h"

namespace {

constexpr int kPadding = 2;
// Each frame's rectangle takes one transparent pixel of the padding on every side, so a scaled or
// rotated sprite's edge is smoothed by the texture filter instead of cut by the quad.
constexpr int kMargin = 1;
constexpr int kMaxWidth = 4096;
constexpr int kWidthStep = 16;
constexpr int kZlibLevel = 6;
constexpr uint32_t kPvrVersion = 0x03525650;
constexpr uint64_t kPvrRgba8888 = 0x0808080861626772ULL;
// Thirteen 32-bit fields, as pvrCczBytes writes them.
constexpr size_t kPvrHeaderSize = 52;

void put32le(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
void put16be(std::string& out, uint16_t v) {
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v & 0xff);
}
void put32be(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
uint32_t get32le(const std::string& s, size_t at) {
    uint32_t v = 0;
    // The cast to uint8_t matters: a plain char may be signed, and a byte of 0xff would then set
    // all the higher bits.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}
uint32_t get32be(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

// Height of a skyline packing at the given width (each frame goes where its top ends lowest,
// leftmost on a tie); fills in the places when place is true. Frames keep kPadding between them and
// from the edges.
int skylinePack(std::vector<SheetFrame>& frames, int width, bool place) {
    struct Segment {
        int x, y, width;
    };
    std::vector<Segment> skyline{{kPadding, kPadding, width - kPadding}};
    int height = kPadding;
    for (auto& f : frames) {
        const int w = f.width + kPadding, h = f.height + kPadding;
        size_t bestIndex = skyline.size();
        int bestY = 0, bestTop = 0;
        for (size_t i = 0; i < skyline.size(); ++i) {
            const int x = skyline[i].x;
            if (x + w > width) break;
            int y = 0;
            for (size_t j = i; j < skyline.size() && skyline[j].x < x + w; ++j) y = std::max(y, skyline[j].y);
            if (bestIndex == skyline.size() || y + h < bestTop) {
                bestIndex = i;
                bestY = y;
                bestTop = y + h;
            }
        }
        if (bestIndex == skyline.size()) {  // wider than the sheet: below everything, at the left
            bestIndex = 0;
            bestY = height;
            bestTop = bestY + h;
        }
        const int x = skyline[bestIndex].x;
        if (place) {
            f.x = x;
            f.y = bestY;
        }
        height = std::max(height, bestTop);
        // The new segment covers [x, x + w); what it hides goes, a segment it cuts keeps its rest.
        std::vector<Segment> next;
        next.reserve(skyline.size() + 2);
        for (const Segment& s : skyline) {
            const int end = s.x + s.width;
            if (end <= x || s.x >= x + w) {
                next.push_back(s);
                continue;
            }
            if (s.x < x) next.push_back({s.x, s.y, x - s.x});
            if (s.x <= x) next.push_back({x, bestTop, w});
            if (end > x + w) next.push_back({x + w, s.y, end - (x + w)});
        }
        skyline = std::move(next);
    }
    return height;
}

std::string rectText(int x, int y, int w, int h) {
    return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," +
           std::to_string(h) + "}}";
}
std::string pairText(long a, long b) { return "{" + std::to_string(a) + "," + std::to_string(b) + "}"; }

}  // namespace

SheetFrame trimFrame(SheetFrame f) {
    // The bounds start inside out, so maxX is still -1 afterwards if no pixel has any alpha.
    int minX = f.width, minY = f.height, maxX = -1, maxY = -1;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (f.rgba[(static_cast<size_t>(y) * f.width + x) * 4 + 3] != 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // A fully transparent picture keeps its top-left pixel, so the frame is never empty. The input
    // itself must be at least 1 x 1.
    if (maxX < 0) {
        minX = minY = 0;
        maxX = maxY = 0;
    }
    SheetFrame out = f;
    out.width = maxX - minX + 1;
    out.height = maxY - minY + 1;
    // Added to the earlier trim, so trimming a frame again still counts from the original picture.
    out.trimX = f.trimX + minX;
    out.trimY = f.trimY + minY;
    out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(&out.rgba[static_cast<size_t>(y) * out.width * 4],
                    &f.rgba[(static_cast<size_t>(y + minY) * f.width + minX) * 4], static_cast<size_t>(out.width) * 4);
    return out;
}

SpriteSheet packSheet(const std::string& stem, std::vector<SheetFrame> frames) {
    std::sort(frames.begin(), frames.end(), [](const SheetFrame& a, const SheetFrame& b) {
        if (a.height != b.height) return a.height > b.height;
        if (a.width != b.width) return a.width > b.width;
        return a.name < b.name;
    });
    int widest = 1;
    for (const auto& f : frames) widest = std::max(widest, f.width + 2 * kPadding);
    // The width that gives the smallest texture (and not taller than it may be). Widths need not
    // be powers of two (the engine draws from sheets without mipmaps or repeats), so a sheet of one
    // full-screen picture is about that picture's size.
    const int start = (widest + kWidthStep - 1) / kWidthStep * kWidthStep;
    int width = start;
    long best = -1;
    for (int w = start; w <= kMaxWidth; w += kWidthStep) {
        const int h = skylinePack(frames, w, false);
        const long a = static_cast<long>(w) * h;
        if (h <= kMaxWidth && (best < 0 || a < best)) {
            best = a;
            width = w;
        }
    }
    if (best < 0) width = kMaxWidth;
    SpriteSheet sheet;
    sheet.stem = stem;
    sheet.width = width;
    sheet.height = (skylinePack(frames, width, true) + 3) / 4 * 4;
    sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 0);
    for (auto& f : frames) {
        for (int y = 0; y < f.height; ++y)
            std::memcpy(&sheet.rgba[(static_cast<size_t>(f.y + y) * sheet.width + f.x) * 4],
                        &f.rgba[static_cast<size_t>(y) * f.width * 4], static_cast<size_t>(f.width) * 4);
        std::vector<uint8_t>().swap(f.rgba);  // copied: let it go before the next one
    }
    std::sort(frames.begin(), frames.end(), [](const SheetFrame& a, const SheetFrame& b) { return a.name < b.name; });
    sheet.frames = std::move(frames);
    return sheet;
}

std::string sheetPlistXml(const SpriteSheet& sheet) {
    auto root = PlistNode::dict();
    auto frames = PlistNode::dict();
    for (const auto& f : sheet.frames) {
        auto d = PlistNode::dict();
        // Centre of the kept rectangle relative to the centre of the original, y up.
        const double cx = f.trimX + f.width / 2.0 - f.sourceWidth / 2.0;
        // A 20x10 rectangle kept at (30,20) of a 100x100 picture gives cx = 30 + 10 - 50 = -10 and
        // cy = 50 - 25 = 25. Halves from odd sizes are cut toward zero below.
        const double cy = f.sourceHeight / 2.0 - (f.trimY + f.height / 2.0);
        const int w = f.width + 2 * kMargin, h = f.height + 2 * kMargin;
        // This and sourceColorRect grow by the same margin on every side, so the centre, and with
        // it the offset, stays right. An untrimmed picture therefore has a sourceColorRect that
        // starts at -1.
        d->set("frame", rectText(f.x - kMargin, f.y - kMargin, w, h));
        d->set("offset", pairText(static_cast<long>(cx), static_cast<long>(cy)));
        d->set("rotated", PlistNode::boolean(false));
        d->set("sourceColorRect", rectText(f.trimX - kMargin, f.trimY - kMargin, w, h));
        d->set("sourceSize", pairText(f.sourceWidth, f.sourceHeight));
        frames->set(f.name, d);
    }
    root->set("frames", frames);
    auto meta = PlistNode::dict();
    meta->set("format", PlistNode::integer(2));
    meta->set("textureFileName", sheet.stem + ".pvr.ccz");
    meta->set("size", pairText(sheet.width, sheet.height));
    meta->set("realTextureFileName", sheet.stem + ".pvr.ccz");
    root->set("metadata", meta);
    return plistToXml(*root);
}

std::string pvrCczBytes(int width, int height, const std::vector<uint8_t>& rgba) {
    std::string pvr;  // the header; the pixels are compressed from where they are
    put32le(pvr, kPvrVersion);
    put32le(pvr, 0x02);  // premultiplied alpha
    // The 64-bit pixel format goes out as two words, low half first, which keeps it little-endian
    // as a whole.
    put32le(pvr, static_cast<uint32_t>(kPvrRgba8888 & 0xffffffffu));
    put32le(pvr, static_cast<uint32_t>(kPvrRgba8888 >> 32));
    put32le(pvr, 0);  // colour space
    put32le(pvr, 0);  // channel type
    // Height comes before width here; readPvrTexture reads them back from offsets 24 and 28.
    put32le(pvr, static_cast<uint32_t>(height));
    put32le(pvr, static_cast<uint32_t>(width));
    put32le(pvr, 1);  // depth
    put32le(pvr, 1);  // surfaces
    put32le(pvr, 1);  // faces
    put32le(pvr, 1);  // mipmaps
    put32le(pvr, 0);  // metadata size

    std::string out = "CCZ!";
    put16be(out, 0);  // zlib
    put16be(out, 2);  // version
    put32be(out, 0);  // reserved
    // Length before compression, header included; readPvrTexture sizes its buffer from it.
    put32be(out, static_cast<uint32_t>(pvr.size() + rgba.size()));
    z_stream zs{};
    deflateInit(&zs, kZlibLevel);
    std::vector<Bytef> chunk(1 << 18);
    // Compresses what is given, appending the output a chunk at a time.
    auto feed = [&](const void* data, size_t size, int flush) {
        zs.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        zs.avail_in = static_cast<uInt>(size);
        int rc = Z_OK;
        // A full chunk may mean more output is waiting, so it goes round again; when finishing it
        // also runs until deflate stops returning Z_OK.
        do {
            zs.next_out = chunk.data();
            zs.avail_out = static_cast<uInt>(chunk.size());
            rc = deflate(&zs, flush);
            out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - zs.avail_out);
        } while (zs.avail_out == 0 || (flush == Z_FINISH && rc == Z_OK));
    };
    // Both calls feed one stream, so the header and pixels never need joining in a second large
    // buffer.
    feed(pvr.data(), pvr.size(), Z_NO_FLUSH);
    feed(rgba.data(), rgba.size(), Z_FINISH);
    deflateEnd(&zs);
    return out;
}

bool readPvrTexture(const std::string& bytes, int& width, int& height, std::vector<uint8_t>& rgba,
                    std::string& error) {
    std::string pvr;
    if (bytes.size() >= 16 && bytes.compare(0, 4, "CCZ!") == 0) {
        uLongf size = get32be(bytes, 12);
        pvr.assign(size, '\0');
        if (uncompress(reinterpret_cast<Bytef*>(pvr.data()), &size, reinterpret_cast<const Bytef*>(bytes.data() + 16),
                       bytes.size() - 16) != Z_OK) {
            error = "bad zlib stream";
            return false;
        }
        // uncompress has set size to the bytes it really produced, which may be fewer than
        // announced.
        pvr.resize(size);
    } else {
        pvr = bytes;
    }
    // The length test comes first, so the header reads stay inside the data.
    if (pvr.size() < kPvrHeaderSize || get32le(pvr, 0) != kPvrVersion || get32le(pvr, 8) != (kPvrRgba8888 & 0xffffffffu)) {
        error = "not an RGBA8888 PVR v3 texture";
        return false;
    }
    height = static_cast<int>(get32le(pvr, 24));
    width = static_cast<int>(get32le(pvr, 28));
    // Pixels start after the metadata block. A 2x2 texture without metadata needs 52 + 0 + 16 = 68
    // bytes; anything after that is ignored.
    const size_t need = kPvrHeaderSize + get32le(pvr, 48) + static_cast<size_t>(width) * height * 4;
    if (pvr.size() < need) {
        error = "texture data is short";
        return false;
    }
    rgba.assign(pvr.begin() + kPvrHeaderSize + get32le(pvr, 48), pvr.begin() + need);
    return true;
}
