/*
 * Packs a replay into one compressed byte string and reads it back, treating what it reads as
 * unproven until each count and range has been checked. packRecord and unpackRecord must name the
 * same fields in the same order, because the record carries no field names. Around the record,
 * encode and decode handle the twelve-byte header and the zlib stream. save, load and read connect
 * these to files and streams, and a fault found in decoding becomes one log line and an empty
 * result.
 */
#include "play/GameReplay.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/platform/Log.h"

namespace {

constexpr char kMagic[4] = {'Z', 'R', 'P', 'L'};

class Writer {
public:
    // Writes exactly sizeof(T) bytes, so the type of the argument fixes the file format. That is
    // why packRecord casts sizes and flags to fixed-width types first.
    template <typename T> void put(T value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        // Little-endian on every machine, so a file moves between them.
        if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
        out.append(reinterpret_cast<const char*>(bytes), sizeof(T));
    }
    std::string out;
};

// Walks over a string it does not own, which must outlive it. at_ moves only after a read has been
// found to fit, so it never passes the end and the subtraction in the size checks cannot wrap
// below zero.
class Reader {
public:
    explicit Reader(const std::string& in) : in_(in) {}
    template <typename T> bool get(T& value) {
        if (in_.size() - at_ < sizeof(T)) return false;
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, in_.data() + at_, sizeof(T));
        if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
        std::memcpy(&value, bytes, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    bool getText(std::size_t size, std::string& text) {
        if (in_.size() - at_ < size) return false;
        text.assign(in_, at_, size);
        at_ += size;
        return true;
    }
    bool atEnd() const { return at_ == in_.size(); }

private:
    const std::string& in_;
    std::size_t at_ = 0;
};

// The finiteness tests come first so that NaN and infinity are refused as well as points a million
// or more away.
bool finitePoint(float x, float y) { return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < 1e6f && std::fabs(y) < 1e6f; }

std::string packRecord(const GameReplay& r) {
    Writer w;
    w.put(r.seed);
    const auto& c = r.choices;
    // One bit for each choice, with the shifts binding tighter than the ors: a mini play with a
    // hint and nothing else gives 1 + 8 = 9. unpackRecord tests the same bits.
    w.put(static_cast<std::uint8_t>(c.miniPlay | c.tutorial << 1 | c.startBonus << 2 | c.hint << 3));
    w.put(c.missionIndex);
    w.put(static_cast<std::uint32_t>(c.items.size()));
    for (const auto& item : c.items) {
        w.put(item.index);
        w.put(item.level);
    }
    const auto& p = r.reported;
    w.put(p.score);
    w.put(p.maxCombo);
    w.put(p.state);
    w.put(p.frameOffset);
    w.put(p.season);
    w.put(p.honey);
    w.put(static_cast<std::uint32_t>(r.steps.size()));
    for (float dt : r.steps) w.put(dt);
    w.put(static_cast<std::uint32_t>(r.touches.size()));
    for (const auto& t : r.touches) {
        w.put(t.frame);
        w.put(static_cast<std::uint8_t>(t.phase));
        w.put(t.id);
        w.put(t.x);
        w.put(t.y);
    }
    // The profile goes last, behind a byte of 0 or 1, so that a version 1 record is the same
    // layout without this tail.
    w.put(static_cast<std::uint8_t>(r.profile.has_value()));
    if (r.profile) {
        for (const std::string* text : {&r.profile->privatePlist, &r.profile->publicPlist}) {
            w.put(static_cast<std::uint32_t>(text->size()));
            w.out += *text;
        }
        w.put(r.profile->seasonScore);
        w.put(r.profile->experience);
    }
    return w.out;
}

// The fault of a record, or empty when it is sound.
std::string unpackRecord(const std::string& raw, std::uint32_t version, GameReplay& r) {
    Reader in(raw);
    std::uint8_t flags = 0;
    std::uint32_t items = 0;
    if (!in.get(r.seed) || !in.get(flags) || !in.get(r.choices.missionIndex) || !in.get(items)) return "cut short";
    // Each count is checked against its bound before the resize that uses it, so a false count in
    // a file cannot ask for a huge allocation.
    if (items > GameReplay::kMaxItems) return "too many items";
    r.choices.miniPlay = flags & 1;
    r.choices.tutorial = flags & 2;
    r.choices.startBonus = flags & 4;
    r.choices.hint = flags & 8;
    r.choices.items.resize(items);
    for (auto& item : r.choices.items)
        if (!in.get(item.index) || !in.get(item.level)) return "cut short";
    auto& p = r.reported;
    if (!in.get(p.score) || !in.get(p.maxCombo) || !in.get(p.state) || !in.get(p.frameOffset) || !in.get(p.season) ||
        !in.get(p.honey))
        return "cut short";
    std::uint32_t frames = 0;
    if (!in.get(frames)) return "cut short";
    if (frames > GameReplay::kMaxFrames) return "too many frames";
    r.steps.resize(frames);
    for (float& dt : r.steps) {
        if (!in.get(dt)) return "cut short";
        // A step of zero is allowed, and so is one of exactly kMaxStep.
        if (!std::isfinite(dt) || dt < 0 || dt > GameReplay::kMaxStep) return "a frame step out of range";
    }
    std::uint32_t touches = 0;
    if (!in.get(touches)) return "cut short";
    if (touches > GameReplay::kMaxTouches) return "too many touches";
    r.touches.resize(touches);
    std::uint32_t lastFrame = 0;
    for (auto& t : r.touches) {
        std::uint8_t phase = 0;
        if (!in.get(t.frame) || !in.get(phase) || !in.get(t.id) || !in.get(t.x) || !in.get(t.y)) return "cut short";
        if (phase > static_cast<std::uint8_t>(GameReplay::Phase::Cancelled)) return "an unknown touch phase";
        // Touches must be sorted by frame, and several may share one. With 8 frames, touches at 0,
        // 3, 3, 7 pass, while a 2 after a 3 or any touch at 8 is refused. A record without frames
        // can hold no touches.
        if (t.frame >= frames || t.frame < lastFrame) return "a touch outside the frames or out of order";
        if (!finitePoint(t.x, t.y)) return "a touch point out of range";
        t.phase = static_cast<GameReplay::Phase>(phase);
        lastFrame = t.frame;
    }
    // For version 1 the profile stays empty and the record must end here, because the check for
    // leftover bytes follows.
    if (version >= 2) {
        std::uint8_t hasProfile = 0;
        if (!in.get(hasProfile) || hasProfile > 1) return "cut short";
        if (hasProfile) {
            GameReplay::Profile profile;
            for (std::string* text : {&profile.privatePlist, &profile.publicPlist}) {
                std::uint32_t size = 0;
                if (!in.get(size)) return "cut short";
                if (size > GameReplay::kMaxProfileBytes) return "a profile too large";
                if (!in.getText(size, *text)) return "cut short";
            }
            if (!in.get(profile.seasonScore) || !in.get(profile.experience)) return "cut short";
            r.profile = std::move(profile);
        }
    }
    return in.atEnd() ? "" : "bytes after the record";
}

} // namespace

std::string GameReplay::encode() const {
    const std::string raw = packRecord(*this);
    // compressBound gives the largest size the packed data can take. compress2 then replaces it
    // with the size really used, and the string is cut to that.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    packed.resize(packedSize);
    Writer head;
    head.out.append(kMagic, sizeof kMagic);
    head.put(kVersion);
    // The unpacked size is stored because a zlib stream does not tell it in advance, and decode
    // needs it to size its buffer.
    head.put(static_cast<std::uint32_t>(raw.size()));
    return head.out + packed;
}

std::optional<GameReplay> GameReplay::decode(const std::string& bytes, const std::string& source) {
    auto bad = [&](const std::string& why) -> std::optional<GameReplay> {
        Log::warning("replay %s is not usable: %s", source.c_str(), why.c_str());
        return std::nullopt;
    };
    if (bytes.size() > kMaxFileBytes) return bad("larger than a replay can be");
    // Twelve bytes are the whole header: four of magic, four of version and four of record size.
    // Having checked this, the reads below need no check of their own.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return bad("not a replay file");
    Reader head(bytes);
    char magic[4];
    std::uint32_t version = 0, rawSize = 0;
    for (char& ch : magic) head.get(ch);
    head.get(version);
    head.get(rawSize);
    if (version < kOldestVersion || version > kVersion)
        return bad("version " + std::to_string(version) + ", this game reads versions " + std::to_string(kOldestVersion) +
                   " to " + std::to_string(kVersion));
    // Tested before the buffer is made, as rawSize is whatever the file claims.
    if (rawSize > kMaxRecordBytes) return bad("its record would be too large");
    std::string raw(rawSize, '\0');
    uLongf rawLength = rawSize;
    int status = uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLength,
                            reinterpret_cast<const Bytef*>(bytes.data() + 12), static_cast<uLong>(bytes.size() - 12));
    // A stream that unpacks to more than rawSize fails in uncompress, and one that unpacks to less
    // is caught by comparing the lengths.
    if (status != Z_OK || rawLength != rawSize) return bad("its compressed record is damaged");
    GameReplay replay;
    if (std::string fault = unpackRecord(raw, version, replay); !fault.empty()) return bad(fault);
    return replay;
}

bool GameReplay::save(const std::string& path) const {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << encode();
        if (!out.good()) {
            Log::warning("replay: could not write %s", temporary.c_str());
            return false;
        }
    }
    // Whole or not at all: a reader never meets half a file.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        Log::warning("replay: could not put %s in place", path.c_str());
        // The old file at the path is not touched by the writing above, so only the temporary has
        // to go.
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<GameReplay> GameReplay::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::warning("replay %s cannot be opened", path.c_str());
        return std::nullopt;
    }
    return read(in, path);
}

std::optional<GameReplay> GameReplay::read(std::istream& in, const std::string& source) {
    std::string bytes;
    // One byte more than the limit is asked for, so that an oversized source reaches decode with
    // kMaxFileBytes + 1 bytes and is refused there, instead of being cut to a length that would
    // pass. A shorter source ends early, and gcount gives what really came.
    bytes.resize(kMaxFileBytes + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return decode(bytes, source);
}
