/*
 * Builds PNG, PVR and CCZ files in memory from raw pixels, for tests that need exact control over
 * the bytes. A pixel pattern goes into one of the format writers, a PVR may then be wrapped as
 * CCZ, and the result may be cut short to imitate a broken file. Header sizes can be claimed
 * separately from the real pixel data. The functions share no state and return new byte vectors or
 * append to the one passed in.
 */
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

// Small pictures written byte by byte, so the loaders are tested against the file layouts
// themselves and not against another tool's output.
namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

// Appends the highest byte first, as PNG chunks and the CCZ header need: 0x01020304 becomes 01 02
// 03 04.
inline void putBE32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
// Appends the lowest byte first, as the PVR header needs: 0x01020304 becomes 04 03 02 01.
inline void putLE32(Bytes& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline Bytes deflated(const Bytes& raw) {
    // compressBound gives the worst case, so the output always has room. compress2 then overwrites
    // size with the real length, and the resize drops the unused tail.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// Pixels of a w x h picture where every pixel differs and alpha varies.
inline Bytes patternPixels(int w, int h) {
    Bytes rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Red follows x and green follows y, while blue and alpha follow x + y. Pixel (2, 1)
            // is 50, 45, 179, 135. Alpha cycles through 255, 215, 175 and 135 and never reaches 0.
            // Larger values wrap at 256 through the cast.
            rgba.push_back(static_cast<std::uint8_t>(10 + 20 * x));
            rgba.push_back(static_cast<std::uint8_t>(15 + 30 * y));
            rgba.push_back(static_cast<std::uint8_t>(200 - 7 * (x + y)));
            rgba.push_back(static_cast<std::uint8_t>(255 - 40 * ((x + y) % 4)));
        }
    return rgba;
}

inline void pngChunk(Bytes& out, const char* type, const Bytes& data) {
    putBE32(out, static_cast<std::uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so those two are joined first.
    // The type must have at least four characters.
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    putBE32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// An 8-bit RGBA PNG; the header may claim other dimensions than the pixels have.
// An 8-bit PNG of another colour type (0 grey, 2 RGB, 4 grey + alpha), from its raw samples.
inline Bytes pngOfType(int w, int h, std::uint8_t colourType, const Bytes& samples) {
    // The samples must hold at least w x h x channels bytes, since the rows below are sliced out
    // of them without a check. Any colour type other than 0, 2 and 4 counts as four channels.
    int channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    putBE32(ihdr, static_cast<std::uint32_t>(w));
    putBE32(ihdr, static_cast<std::uint32_t>(h));
    ihdr.insert(ihdr.end(), {8, colourType, 0, 0, 0});
    pngChunk(out, "IHDR", ihdr);
    Bytes raw;
    for (int y = 0; y < h; ++y) {
        // Each PNG row starts with a filter byte, and 0 means the samples follow unfiltered.
        // Without it the decoder would read every row shifted.
        raw.push_back(0);
        raw.insert(raw.end(), samples.begin() + y * w * channels, samples.begin() + (y + 1) * w * channels);
    }
    pngChunk(out, "IDAT", deflated(raw));
    pngChunk(out, "IEND", {});
    return out;
}

// A negative claim means the true size, which leaves 0 free as a claim of its own for a picture
// with no width. Claims change the header alone; the rows are still written from w and h.
inline Bytes png(int w, int h, const Bytes& rgba, long long claimedW = -1, long long claimedH = -1) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    putBE32(ihdr, static_cast<std::uint32_t>(claimedW >= 0 ? claimedW : w));
    putBE32(ihdr, static_cast<std::uint32_t>(claimedH >= 0 ? claimedH : h));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    pngChunk(out, "IHDR", ihdr);
    Bytes raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + y * w * 4, rgba.begin() + (y + 1) * w * 4);
    }
    pngChunk(out, "IDAT", deflated(raw));
    pngChunk(out, "IEND", {});
    return out;
}

// A claimed size of 0 means the true size, so unlike the PNG writer this one cannot claim 0. The
// tests rely on the default flags marking the alpha as premultiplied and on 0 marking it as
// straight.
struct PvrOptions {
    std::uint32_t flags = 0x02;
    std::uint64_t pixelFormat = 0x0808080861626772ull;
    std::uint32_t claimedW = 0, claimedH = 0;
};

inline Bytes pvr(int w, int h, const Bytes& rgba, PvrOptions options = {}) {
    Bytes out;
    putLE32(out, 0x03525650);
    putLE32(out, options.flags);
    // The 64-bit pixel format goes out as two halves, low half first, which keeps the whole value
    // little-endian.
    putLE32(out, static_cast<std::uint32_t>(options.pixelFormat));
    putLE32(out, static_cast<std::uint32_t>(options.pixelFormat >> 32));
    putLE32(out, 0);  // colour space
    putLE32(out, 0);  // channel type
    // Height comes before width in this header. The 13 fields of four bytes make 52 bytes, and the
    // pixels follow directly because the metadata length is 0.
    putLE32(out, options.claimedH ? options.claimedH : static_cast<std::uint32_t>(h));
    putLE32(out, options.claimedW ? options.claimedW : static_cast<std::uint32_t>(w));
    for (std::uint32_t v : {1u, 1u, 1u, 1u, 0u}) putLE32(out, v);  // depth, surfaces, faces, mipmaps, metadata
    out.insert(out.end(), rgba.begin(), rgba.end());
    return out;
}

inline Bytes ccz(const Bytes& pvrFile) {
    Bytes out = {'C', 'C', 'Z', '!', 0, 0, 0, 2};
    putBE32(out, 0);
    // The header is 16 bytes long and ends with the unpacked length, big-endian. It has to be the
    // size before deflating, because a loader uses it to size its output.
    putBE32(out, static_cast<std::uint32_t>(pvrFile.size()));
    Bytes packed = deflated(pvrFile);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

inline Bytes cut(Bytes bytes, std::size_t keep) {
    // The smaller of the two lengths is used, so a large keep returns the bytes unchanged instead
    // of padding them with zeros. The bytes are a copy, and the caller's vector stays whole.
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

} // namespace fixtures
