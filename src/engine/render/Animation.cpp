/*
 * Builds animations from given frames or from numbered names looked up in SpriteFrameCache.
 * numberedFrameName expands the pattern by hand instead of passing it to printf, so a pattern from
 * content cannot name arguments that do not exist. createWithNumberedFrames returns an animation
 * even when it refuses its input, so callers must expect an empty one.
 */
#include "engine/render/Animation.h"

#include <cctype>
#include <climits>

#include "engine/platform/Log.h"
#include "engine/render/SpriteFrameCache.h"

RefPtr<Animation> Animation::create(std::vector<RefPtr<SpriteFrame>> frames, float delayPerUnit, unsigned loops) {
    auto animation = makeRef<Animation>();
    // Null frames are dropped on the way in, so duration() counts only the frames really stored.
    for (auto& frame : frames) animation->addSpriteFrame(std::move(frame));
    animation->delay_ = delayPerUnit;
    animation->loops_ = loops;
    return animation;
}

std::string Animation::numberedFrameName(const std::string& pattern, const std::string& stem, int number) {
    std::string out;
    bool stemDone = false, numberDone = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (++i >= pattern.size()) return {};
        if (pattern[i] == '%') {
            out += '%';
            continue;
        }
        if (pattern[i] == 's' && !stemDone) {
            out += stem;
            stemDone = true;
            continue;
        }
        // From here only the number field is accepted, once and after the stem. A second "%s"
        // before the number fails further down, where a 'd' is expected.
        if (!stemDone || numberDone) return {};
        bool zeroPad = pattern[i] == '0';
        if (zeroPad) ++i;
        int width = 0;
        // Reading stops once the width reaches two digits: "%12d" leaves 12 and is refused below,
        // so padding never exceeds nine characters.
        while (i < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[i])) && width < 10)
            width = width * 10 + (pattern[i++] - '0');
        if (i >= pattern.size() || pattern[i] != 'd' || width >= 10) return {};
        // Widened before negating, because -INT_MIN does not fit in an int.
        std::string digits = std::to_string(number < 0 ? -static_cast<long long>(number) : number);
        std::string sign = number < 0 ? "-" : "";
        std::size_t used = sign.size() + digits.size();
        std::size_t pad = static_cast<std::size_t>(width) > used ? width - used : 0;
        // Zeros go after the sign and spaces before it, as in printf: -5 gives "-05" for "%03d"
        // and " -5" for "%3d".
        out += zeroPad ? sign + std::string(pad, '0') + digits : std::string(pad, ' ') + sign + digits;
        numberDone = true;
    }
    return stemDone && numberDone ? out : std::string();
}

RefPtr<Animation> Animation::createWithNumberedFrames(const std::string& stem, int firstNumber, int count,
                                                      float delayPerUnit, const std::string& pattern) {
    auto animation = create({}, delayPerUnit);
    // One trial is enough: whether a pattern is usable does not depend on the number, and a usable
    // one yields at least a digit.
    if (numberedFrameName(pattern, stem, firstNumber).empty()) {
        Log::warning("animation %s: unusable frame name pattern \"%s\"", stem.c_str(), pattern.c_str());
        return animation;
    }
    // The second test keeps firstNumber plus up to kMaxNumberedFrames within int, so neither loop
    // bound below can overflow.
    if (count > kMaxNumberedFrames || firstNumber > INT_MAX - kMaxNumberedFrames) {
        Log::warning("animation %s: %d frames from %d refused", stem.c_str(), count, firstNumber);
        return animation;
    }
    auto& frames = SpriteFrameCache::getInstance();
    if (count >= 0) {
        for (int n = firstNumber; n < firstNumber + count; ++n)
            animation->addSpriteFrameWithName(numberedFrameName(pattern, stem, n));
    } else {
        // Open-ended: the sequence ends at the first number without a frame (bounded for safety).
        for (int n = firstNumber; n < firstNumber + kMaxNumberedFrames; ++n) {
            std::string name = numberedFrameName(pattern, stem, n);
            if (!frames.hasSpriteFrame(name)) break;
            animation->addSpriteFrame(frames.spriteFrameByName(name));
        }
    }
    if (animation->frames().empty()) Log::warning("animation %s: no frames", stem.c_str());
    return animation;
}

void Animation::addSpriteFrame(RefPtr<SpriteFrame> frame) {
    if (frame) frames_.push_back(std::move(frame));
}

bool Animation::addSpriteFrameWithName(const std::string& name) {
    auto frame = SpriteFrameCache::getInstance().spriteFrameByName(name);
    if (!frame) return false;
    frames_.push_back(std::move(frame));
    return true;
}
