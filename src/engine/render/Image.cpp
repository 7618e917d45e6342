/*
 * Turns PNG, JPEG, PVR and CCZ bytes into RGBA pixels, or reads just their dimensions without
 * decoding them. The leading bytes pick the decoder, and a file extension that names another of
 * these formats gets the picture refused. Dimensions are checked against Image::maxDimension
 * before pixel memory is allocated for them. A CCZ container is inflated as one stream whose
 * output is a PVR, so both forms share the same header check. Failures are logged with the source
 * name and come back as an empty optional.
 */
#include "engine/render/Image.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"

namespace {

// Shared by the whole process and read by pvrImage each time a PVR or CCZ is opened. Changing it
// leaves pictures already made as they were, so it has to be set before the loads it is meant for.
bool pvrPremultipliedDeclared = false;

constexpr std::size_t pvrHeaderSize = 52;
constexpr std::size_t cczHeaderSize = 16;
constexpr std::uint32_t pvrVersion3 = 0x03525650;
constexpr std::uint64_t pvrFormatRGBA8888 = 0x0808080861626772ull;
constexpr std::uint32_t pvrFlagPremultiplied = 0x02;

// Assembled byte by byte, so neither the host's byte order nor the pointer's alignment matters.
// The caller guarantees four readable bytes; 50 56 52 03 in the data gives 0x03525650.
std::uint32_t readLE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint32_t readBE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}
std::uint16_t readBE16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// Takes long long so that an unsigned 32-bit header field such as 4294967295 is compared at its
// real value instead of turning negative. Zero is refused; maxDimension itself is allowed.
bool sizeAllowed(long long width, long long height) {
    return width > 0 && height > 0 && width <= Image::maxDimension && height <= Image::maxDimension;
}

// nullopt_t converts to an optional of any type, so the same `return refuse(...)` serves functions
// that return an Image and those that return a PvrHeader.
std::nullopt_t refuse(const std::string& source, const char* why) {
    Log::warning("image %s: %s", source.c_str(), why);
    return std::nullopt;
}

bool startsWith(const std::vector<std::uint8_t>& data, const char* magic, std::size_t length) {
    return data.size() >= length && std::memcmp(data.data(), magic, length) == 0;
}

bool isPng(const std::vector<std::uint8_t>& d) { return startsWith(d, "\x89PNG\r\n\x1a\n", 8); }
bool isJpeg(const std::vector<std::uint8_t>& d) { return startsWith(d, "\xff\xd8\xff", 3); }
bool isCcz(const std::vector<std::uint8_t>& d) { return startsWith(d, "CCZ!", 4); }
bool isPvr3(const std::vector<std::uint8_t>& d) { return d.size() >= 4 && readLE32(d.data()) == pvrVersion3; }

// The picture's dimensions from its header, so an absurd size is refused before decoding
// allocates for it.
bool pngDimensions(const std::vector<std::uint8_t>& d, long long& w, long long& h) {
    // The signature takes bytes 0 to 7 and the first chunk's length 8 to 11, so its type is at 12,
    // the width at 16 and the height at 20: 24 bytes are enough.
    if (d.size() < 24 || std::memcmp(d.data() + 12, "IHDR", 4) != 0) return false;
    w = readBE32(d.data() + 16);
    h = readBE32(d.data() + 20);
    return true;
}

// Walks the segments from just after the two-byte start marker until it meets a frame header,
// which holds the size. False means none was found in the bytes given, which readFileHeader takes
// as a sign to read the whole file.
bool jpegDimensions(const std::vector<std::uint8_t>& d, long long& w, long long& h) {
    std::size_t i = 2;
    while (i + 4 <= d.size()) {
        if (d[i] != 0xff) return false;
        std::uint8_t marker = d[i + 1];
        // A marker may be preceded by extra 0xff fill bytes; stepping one byte keeps the last of
        // them as the marker's own prefix.
        if (marker == 0xff) { ++i; continue; }
        // These markers stand alone with no length field, so the bytes after them must not be read
        // as one.
        if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) { i += 2; continue; }
        std::size_t length = readBE16(d.data() + i + 2);
        // 0xc0 to 0xcf are frame headers except three: 0xc4 (Huffman tables), 0xc8 (reserved) and
        // 0xcc (arithmetic coding conditioning).
        bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            // After the marker (2 bytes), length (2) and precision (1) come the height at i + 5
            // and the width at i + 7, so the last byte needed is i + 8.
            if (i + 9 > d.size()) return false;
            h = readBE16(d.data() + i + 5);
            w = readBE16(d.data() + i + 7);
            return true;
        }
        // The length counts its own two bytes but not the marker's, so a value under 2 is
        // malformed, and a segment of length 16 moves i on by 18.
        if (length < 2) return false;
        i += 2 + length;
    }
    return false;
}

std::nullopt_t refuseSize(const std::string& source, long long w, long long h) {
    Log::warning("image %s: size %lldx%lld refused", source.c_str(), w, h);
    return std::nullopt;
}

// libpng's own reader from memory: a chunk that claims more bytes than the file holds ends the
// read with an error instead of reading on.
std::optional<Image> decodePng(const std::vector<std::uint8_t>& data, const std::string& source) {
    long long w = 0, h = 0;
    if (!pngDimensions(data, w, h)) return refuse(source, "unreadable header");
    if (!sizeAllowed(w, h)) return refuseSize(source, w, h);
    // libpng expects the struct zeroed with only the version set before the read begins.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) {
        Log::warning("image %s: cannot decode: %s", source.c_str(), png.message);
        return std::nullopt;
    }
    // Checked again on the size libpng itself parsed, since that is what the buffer is sized from.
    if (!sizeAllowed(png.width, png.height)) {
        // Reading has begun but png_image_finish_read will not run on this path, so the reader's
        // state is released here.
        png_image_free(&png);
        return refuseSize(source, png.width, png.height);
    }
    // Must be set after the read has begun, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it: 100x50 in RGBA gives 20000 bytes.
    png.format = PNG_FORMAT_RGBA;
    Image image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    // Frees what the reader holds, whether or not it succeeds.
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        Log::warning("image %s: cannot decode: %s", source.c_str(), png.message);
        return std::nullopt;
    }
    image.premultipliedAlpha = false;
    return image;
}

// SDL2_image's JPEG loader alone: its general loader would try every format it knows on data
// that is not quite a JPEG, SVG among them, with sizes never checked here.
std::optional<Image> decodeJpeg(const std::vector<std::uint8_t>& data, const std::string& source) {
    long long w = 0, h = 0;
    if (!jpegDimensions(data, w, h)) return refuse(source, "unreadable header");
    // SDL takes the length as an int, so this has to come before the cast below.
    if (data.size() > static_cast<std::size_t>(INT32_MAX)) return refuse(source, "file too large");
    if (!sizeAllowed(w, h)) return refuseSize(source, w, h);
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    SDL_Surface* loaded = rw ? IMG_LoadJPG_RW(rw) : nullptr;
    // The JPEG loader leaves the stream open whether or not it succeeds, so it is closed here in
    // both cases.
    if (rw) SDL_RWclose(rw);
    if (!loaded) {
        Log::warning("image %s: cannot decode: %s", source.c_str(), IMG_GetError());
        return std::nullopt;
    }
    if (!sizeAllowed(loaded->w, loaded->h)) {
        // Logged before the surface is freed, because the message reads its size.
        refuseSize(source, loaded->w, loaded->h);
        SDL_FreeSurface(loaded);
        return std::nullopt;
    }
    // RGBA32 means the bytes lie in memory as R, G, B, A on either byte order, which is the layout
    // of Image::rgba.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        Log::warning("image %s: cannot convert: %s", source.c_str(), SDL_GetError());
        return std::nullopt;
    }
    Image image;
    image.width = rgba->w;
    image.height = rgba->h;
    image.rgba.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    // Copied row by row because a surface's pitch may be larger than width * 4, while the rows in
    // Image::rgba are packed without gaps.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(image.rgba.data() + static_cast<std::size_t>(y) * rgba->w * 4,
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                    static_cast<std::size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    image.premultipliedAlpha = false;
    return image;
}

// The fields of a PVR header that decoding needs. totalSize counts header, metadata and one RGBA
// surface: 64x32 with 15 bytes of metadata is 52 + 15 + 8192 = 8259 bytes. The size_t cast keeps
// the product out of 32-bit arithmetic.
struct PvrHeader {
    std::uint32_t flags = 0, width = 0, height = 0, metadataSize = 0;
    std::size_t totalSize() const { return pvrHeaderSize + metadataSize + std::size_t(width) * height * 4; }
};

// Checks a version 3 header of an uncompressed RGBA8888 2D texture.
std::optional<PvrHeader> readPvrHeader(const std::uint8_t* p, std::size_t available, const std::string& source) {
    // The highest field read below ends at byte 51, so this one check covers them all.
    if (available < pvrHeaderSize) return refuse(source, "truncated PVR header");
    if (readLE32(p) != pvrVersion3) return refuse(source, "not a version 3 PVR");
    // The 64-bit format is stored as two little-endian words, the low one first.
    std::uint64_t format = readLE32(p + 8) | std::uint64_t(readLE32(p + 12)) << 32;
    if (format != pvrFormatRGBA8888) return refuse(source, "PVR pixel format other than RGBA8888");
    if (readLE32(p + 20) != 0) return refuse(source, "PVR channel type other than unsigned bytes");
    std::uint32_t depth = readLE32(p + 32), surfaces = readLE32(p + 36), faces = readLE32(p + 40);
    // Zero passes as well as one; only a real volume, array or cube map is refused.
    if (depth > 1 || surfaces > 1 || faces > 1) return refuse(source, "PVR with depth, surfaces or faces");
    PvrHeader header;
    header.flags = readLE32(p + 4);
    // The height is stored before the width.
    header.height = readLE32(p + 24);
    header.width = readLE32(p + 28);
    header.metadataSize = readLE32(p + 48);
    if (!sizeAllowed(header.width, header.height)) return refuseSize(source, header.width, header.height);
    // At most 1 MiB: decodeCcz allocates this much on the header's word alone.
    if (header.metadataSize > (1u << 20)) return refuse(source, "PVR metadata too large");
    return header;
}

// The picture a checked header describes, its pixels not yet filled in.
Image pvrImage(const PvrHeader& header) {
    Image image;
    image.width = static_cast<int>(header.width);
    image.height = static_cast<int>(header.height);
    // Either source is enough: the header's flag can turn premultiplied alpha on when nothing was
    // declared, but cannot turn a declaration off.
    image.premultipliedAlpha = pvrPremultipliedDeclared || (header.flags & pvrFlagPremultiplied) != 0;
    return image;
}

// `p` may hold more than the picture needs; bytes after the first surface are ignored, fewer are
// refused before the pixels are touched.
std::optional<Image> decodePvr(const std::uint8_t* p, std::size_t size, const std::string& source) {
    auto header = readPvrHeader(p, size, source);
    if (!header) return std::nullopt;
    if (size < header->totalSize()) return refuse(source, "truncated PVR pixels");
    Image image = pvrImage(*header);
    const std::uint8_t* pixels = p + pvrHeaderSize + header->metadataSize;
    image.rgba.assign(pixels, pixels + std::size_t(header->width) * header->height * 4);
    return image;
}

// Inflates the PVR inside a CCZ container: the header first, so that the buffer for the pixels is
// sized from checked dimensions rather than from the container's claim; then the pixels straight
// into the picture (a sheet is tens of megabytes: no second copy of it).
std::optional<Image> decodeCcz(const std::vector<std::uint8_t>& data, const std::string& source) {
    if (data.size() < cczHeaderSize) return refuse(source, "truncated CCZ header");
    if (readBE16(data.data() + 4) != 0) return refuse(source, "CCZ compression other than zlib");
    if (readBE16(data.data() + 6) > 2) return refuse(source, "unknown CCZ version");
    // Used only for the warning below; buffers are sized from the PVR header.
    std::uint32_t declared = readBE32(data.data() + 12);

    // Zeroed so that zlib uses its default allocators; inflateInit reads those fields.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return refuse(source, "zlib unavailable");
    zs.next_in = const_cast<Bytef*>(data.data() + cczHeaderSize);
    zs.avail_in = static_cast<uInt>(data.size() - cczHeaderSize);
    // Fills `out` exactly, carrying on from where the stream last stopped, so the calls must
    // follow the PVR's layout: header, metadata, pixels. An empty `out` succeeds without calling
    // inflate, which is the case of a PVR without metadata.
    auto inflateInto = [&](std::vector<std::uint8_t>& out) {
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        int rc = Z_OK;
        while (zs.avail_out > 0 && rc == Z_OK) rc = inflate(&zs, Z_NO_FLUSH);
        return zs.avail_out == 0 && (rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR);
    };
    // Stays empty until the pixels are complete, so the branches below can fail without returning
    // and still reach inflateEnd.
    std::optional<Image> image;
    std::optional<PvrHeader> header;
    std::vector<std::uint8_t> head(pvrHeaderSize);
    if (!inflateInto(head)) {
        refuse(source, "corrupt or truncated CCZ data");
    } else if ((header = readPvrHeader(head.data(), head.size(), source))) {
        if (declared != header->totalSize())
            Log::warning("image %s: CCZ length %u does not match its PVR (%zu)", source.c_str(), declared,
                         header->totalSize());
        // Its content is not used; it is inflated only to bring the stream to the first pixel.
        std::vector<std::uint8_t> metadata(header->metadataSize);
        Image pixels = pvrImage(*header);
        // The pixels are inflated a cache-sized piece at a time onto the end of the picture, so
        // its memory is written once, not zero-filled first and then written again.
        auto inflateOnto = [&](std::vector<std::uint8_t>& out, std::size_t count) {
            // Reserving the full size up front keeps the inserts below from reallocating and
            // copying the picture as it grows.
            out.reserve(out.size() + count);
            std::uint8_t piece[64 * 1024];
            while (count > 0) {
                zs.next_out = piece;
                // Never asks for more than is still missing, so surplus output cannot lengthen the
                // picture. For 100x200, 80000 bytes, full pieces come as 65536 and then 14464.
                zs.avail_out = static_cast<uInt>(std::min(count, sizeof piece));
                int rc = inflate(&zs, Z_NO_FLUSH);
                std::size_t made = static_cast<std::size_t>(zs.next_out - piece);
                out.insert(out.end(), piece, piece + made);
                count -= made;
                // With bytes still missing, a call that made nothing means the input has run out
                // and would repeat forever; a code other than these two means the stream has ended
                // or is broken. A short piece with progress just goes round again.
                if (count > 0 && (made == 0 || (rc != Z_OK && rc != Z_BUF_ERROR))) return false;
            }
            return true;
        };
        if (inflateInto(metadata) && inflateOnto(pixels.rgba, std::size_t(header->width) * header->height * 4))
            image = std::move(pixels);
        else refuse(source, "corrupt or truncated CCZ data");
    }
    inflateEnd(&zs);
    return image;
}

// The PVR header inside a CCZ container, nothing past it inflated.
std::optional<Image> cczHeader(const std::vector<std::uint8_t>& data, const std::string& source) {
    if (data.size() < cczHeaderSize) return refuse(source, "truncated CCZ header");
    if (readBE16(data.data() + 4) != 0) return refuse(source, "CCZ compression other than zlib");
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return refuse(source, "zlib unavailable");
    std::vector<std::uint8_t> head(pvrHeaderSize);
    zs.next_in = const_cast<Bytef*>(data.data() + cczHeaderSize);
    zs.avail_in = static_cast<uInt>(data.size() - cczHeaderSize);
    zs.next_out = head.data();
    zs.avail_out = static_cast<uInt>(head.size());
    int rc = Z_OK;
    while (zs.avail_out > 0 && rc == Z_OK) rc = inflate(&zs, Z_NO_FLUSH);
    const bool whole = zs.avail_out == 0;
    // Released before the checks below, so their early returns have nothing to clean up.
    inflateEnd(&zs);
    if (!whole) return refuse(source, "corrupt or truncated CCZ data");
    auto header = readPvrHeader(head.data(), head.size(), source);
    if (!header) return std::nullopt;
    return pvrImage(*header);
}

} // namespace

void Image::setPvrImagesHavePremultipliedAlpha(bool premultiplied) { pvrPremultipliedDeclared = premultiplied; }
bool Image::pvrImagesHavePremultipliedAlpha() { return pvrPremultipliedDeclared; }

// The content decides the decoder; the name can only veto it. A name with no known extension
// passes, while JPEG bytes called "a.png" are refused.
std::optional<Image> Image::decode(const std::vector<std::uint8_t>& data, const std::string& sourceName) {
    Format format = formatOf(data);
    if (format == Format::Unknown) {
        Log::warning("image %s: unknown picture format (%zu bytes)", sourceName.c_str(), data.size());
        return std::nullopt;
    }
    Format named = formatNamed(sourceName);
    if (named != Format::Unknown && named != format) {
        Log::warning("image %s: the data is %s, not the %s its name says", sourceName.c_str(), formatName(format),
                     formatName(named));
        return std::nullopt;
    }
    switch (format) {
    case Format::Png: return decodePng(data, sourceName);
    case Format::Jpeg: return decodeJpeg(data, sourceName);
    case Format::Ccz: return decodeCcz(data, sourceName);
    case Format::Pvr: return decodePvr(data.data(), data.size(), sourceName);
    case Format::Unknown: break;
    }
    return std::nullopt;
}

// The four signatures start with different bytes, so at most one can match and the order of the
// tests does not matter. Empty or very short data is Unknown.
Image::Format Image::formatOf(const std::vector<std::uint8_t>& data) {
    if (isPng(data)) return Format::Png;
    if (isJpeg(data)) return Format::Jpeg;
    if (isCcz(data)) return Format::Ccz;
    if (isPvr3(data)) return Format::Pvr;
    return Format::Unknown;
}

// Looks at the last path component only, ignoring case, and at its final extension:
// "ui/Hero.PVR.CCZ" is Ccz, not Pvr.
Image::Format Image::formatNamed(const std::string& name) {
    std::string lower = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // non-ASCII bytes may be as plain char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto endsWith = [&lower](const char* suffix) {
        std::size_t n = std::strlen(suffix);
        return lower.size() >= n && lower.compare(lower.size() - n, n, suffix) == 0;
    };
    if (endsWith(".png")) return Format::Png;
    if (endsWith(".jpg") || endsWith(".jpeg")) return Format::Jpeg;
    if (endsWith(".ccz")) return Format::Ccz;
    if (endsWith(".pvr")) return Format::Pvr;
    return Format::Unknown;
}

const char* Image::formatName(Format format) {
    switch (format) {
    case Format::Png: return "PNG";
    case Format::Jpeg: return "JPEG";
    case Format::Ccz: return "CCZ";
    case Format::Pvr: return "PVR";
    case Format::Unknown: break;
    }
    return "unknown";
}

// The path doubles as the source name, so its extension is checked against the content too.
std::optional<Image> Image::decodeFile(const std::string& path) {
    auto data = FileUtils::readData(path);
    if (!data) {
        Log::warning("image %s: cannot read the file", path.c_str());
        return std::nullopt;
    }
    return decode(*data, path);
}

// Gives an Image with its dimensions set and `rgba` left empty. The data may be just the start of
// a file, as long as the header lies within it.
std::optional<Image> Image::readHeader(const std::vector<std::uint8_t>& data, const std::string& sourceName) {
    const Format format = formatOf(data);
    const Format named = formatNamed(sourceName);
    // decode refuses on exactly these conditions, so it is called for its log message and empty
    // result; no pixels are decoded.
    if (format == Format::Unknown || (named != Format::Unknown && named != format)) return decode(data, sourceName);
    long long w = 0, h = 0;
    Image image;
    switch (format) {
    case Format::Png:
    case Format::Jpeg:
        if (!(format == Format::Png ? pngDimensions(data, w, h) : jpegDimensions(data, w, h)))
            return refuse(sourceName, "unreadable header");
        if (!sizeAllowed(w, h)) return refuseSize(sourceName, w, h);
        image.width = static_cast<int>(w);
        image.height = static_cast<int>(h);
        return image;
    case Format::Ccz: return cczHeader(data, sourceName);
    case Format::Pvr: {
        auto header = readPvrHeader(data.data(), data.size(), sourceName);
        if (!header) return std::nullopt;
        return pvrImage(*header);
    }
    case Format::Unknown: break;
    }
    return std::nullopt;
}

std::optional<Image> Image::readFileHeader(const std::string& path) {
    // Every header lies in the file's first bytes (a JPEG's frame after its tags, mostly); only a
    // picture whose header is not found there is read whole.
    constexpr std::size_t kHeadBytes = 64 * 1024;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::warning("image %s: cannot read the file", path.c_str());
        return std::nullopt;
    }
    std::vector<std::uint8_t> head(kHeadBytes);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // Cut to what was really read, so the zero bytes left in the buffer of a short file are not
    // parsed as data.
    head.resize(static_cast<std::size_t>(in.gcount()));
    // A short read means the file ended, so there is nothing more to fetch and the result stands,
    // good or bad.
    if (head.size() < kHeadBytes) return readHeader(head, path);
    long long w = 0, h = 0;
    // Only a JPEG can have its size further in, behind long metadata segments. For the other
    // formats the first 64 KiB settle the matter, refusals included.
    if (formatOf(head) != Format::Jpeg || jpegDimensions(head, w, h)) return readHeader(head, path);
    auto data = FileUtils::readData(path);
    if (!data) {
        Log::warning("image %s: cannot read the file", path.c_str());
        return std::nullopt;
    }
    return readHeader(*data, path);
}
