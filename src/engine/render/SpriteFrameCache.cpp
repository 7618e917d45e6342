/*
 * Maps frame names to sprite frames and loads, shares, evicts and restores the sheets behind them.
 * Loading runs from holdSheet through addSpriteFramesWithFile and addSpriteFramesWithDictionary to
 * frameFromEntry, which checks one entry against the texture. Two views must stay in step: frames_
 * says what a name shows now, while each record in sheets_ keeps the sheet's own frames even after
 * another sheet took over a name. preferResidentFrames brings the two together whenever textures
 * come or go. Hold counts decide when a sheet is removed, or suspended and later evicted with its
 * record kept.
 */
#include "engine/render/SpriteFrameCache.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/core/Dictionary.h"
#include "engine/core/PropertyList.h"
#include "engine/core/String.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/render/TextureCache.h"

namespace {

// The numbers of a geometry text such as "{{1,2},{3,4}}" or "{5,6}", in order; nullopt when one
// is not finite (NaN or infinity would reach every vertex drawn with it).
std::optional<std::vector<float>> numbersIn(const std::string& text) {
    std::vector<float> numbers;
    const char* p = text.c_str();
    while (*p) {
        // Only a digit, sign or point starts a number, and all else is a separator, so
        // "{{1,2},{3,4}}" gives 1, 2, 3, 4. A plain "inf" is skipped letter by letter, but "-inf"
        // and an overflowing "1e999" reach strtof and refuse the whole text.
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            float value = std::strtof(p, &end);
            // A lone sign or point parses as nothing and leaves end at p; without this step the
            // loop would never move on.
            if (end == p) { ++p; continue; }
            if (!std::isfinite(value)) return std::nullopt;
            numbers.push_back(value);
            p = end;
        } else {
            ++p;
        }
    }
    return numbers;
}

// Needs exactly four numbers and a size above zero; on failure rect is left as it was.
bool parseRect(const std::string& text, Rect& rect) {
    auto n = numbersIn(text);
    if (!n || n->size() != 4 || (*n)[2] <= 0 || (*n)[3] <= 0) return false;
    rect = Rect((*n)[0], (*n)[1], (*n)[2], (*n)[3]);
    return true;
}

// A pair such as "{5,6}"; false only for a pair holding a number that is not finite (a missing or
// malformed pair leaves a and b as they are).
bool parsePair(const std::string& text, float& a, float& b) {
    auto n = numbersIn(text);
    if (!n) return false;
    if (n->size() == 2) {
        a = (*n)[0];
        b = (*n)[1];
    }
    return true;
}

// The match is exact and case-sensitive: "YES" is true, "yes" and "True" are false.
bool isTrue(const std::string& text) { return text == "1" || text == "true" || text == "YES"; }

std::string replaceExtension(const std::string& plist, const std::string& extension) {
    auto dot = plist.rfind('.');
    auto slash = plist.rfind('/');
    // A dot counts only after the last slash, so "ui.v2/hud" becomes "ui.v2/hud.png" and does not
    // lose its folder. Only the last extension goes: "hud.hd.plist" gives "hud.hd.png".
    bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? plist.substr(0, dot) : plist) + extension;
}

// Keeps the final slash, so a file name can be appended directly and the length of the result is
// where the file name starts in path.
std::string directoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The sheet's texture: beside the plist first, then along the search paths.
std::string findTexture(const std::string& plistPath, const std::string& name) {
    // Texture names come from content files: they may name a file beside the sheet or along the
    // search paths, never a place above them.
    if (!FileUtils::isConfinedName(name)) {
        Log::warning("sprite sheet %s: texture name \"%s\" refused", plistPath.c_str(), name.c_str());
        return {};
    }
    std::string beside = directoryOf(plistPath) + name;
    if (FileUtils::isFileExist(beside)) return beside;
    return FileUtils::getInstance().fullPathForFilename(name);
}

// Builds one frame from its plist entry, or gives null when the rectangle, a number or the place
// in the texture is unusable. Each value has two possible key names, chosen key by key, so an
// entry may mix the two sets.
RefPtr<SpriteFrame> frameFromEntry(const Dictionary& entry, RefPtr<Texture2D> texture) {
    Rect rect;
    std::string rectText = entry.hasKey("frame") ? entry.textForKey("frame") : entry.textForKey("textureRect");
    if (!parseRect(rectText, rect)) return nullptr;
    bool rotated = isTrue(entry.hasKey("rotated") ? entry.textForKey("rotated") : entry.textForKey("textureRotated"));
    Vec2 offset;
    Size original;
    if (!parsePair(entry.hasKey("offset") ? entry.textForKey("offset") : entry.textForKey("spriteOffset"), offset.x,
                   offset.y) ||
        !parsePair(entry.hasKey("sourceSize") ? entry.textForKey("sourceSize") : entry.textForKey("spriteSourceSize"),
                   original.width, original.height))
        return nullptr;
    // A rotated frame lies on its side, so its width and height swap before the bounds check. A
    // rotated 30 x 50 frame at x = 980 covers 50 columns and ends at 1030, which is refused in a
    // texture 1024 wide, although 980 + 30 would fit.
    float regionWide = rotated ? rect.size.height : rect.size.width;
    float regionHigh = rotated ? rect.size.width : rect.size.height;
    if (rect.origin.x < 0 || rect.origin.y < 0 || rect.origin.x + regionWide > texture->pixelsWide() ||
        rect.origin.y + regionHigh > texture->pixelsHigh())
        return nullptr;
    // Without a usable source size, original still has its default value, the one create takes
    // when the argument is left out, and the frame counts as untrimmed.
    return SpriteFrame::create(std::move(texture), rect, rotated, offset, original);
}

} // namespace

namespace {
// Kept outside the instance so that exists() can be asked after the instance is destroyed, without
// touching it. It is also false until the first getInstance call.
bool cacheAlive = false;
}

SpriteFrameCache::SpriteFrameCache() { cacheAlive = true; }
SpriteFrameCache::~SpriteFrameCache() { cacheAlive = false; }
bool SpriteFrameCache::exists() { return cacheAlive; }

SpriteFrameCache& SpriteFrameCache::getInstance() {
    static SpriteFrameCache instance;
    return instance;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) { return addSpriteFramesWithFile(plist, {}); }

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    std::string path = FileUtils::getInstance().fullPathForFilename(plist);
    if (path.empty()) {
        Log::warning("sprite sheet %s: file not found", plist.c_str());
        return false;
    }
    // The record is reused only while both file stamps match; a change to the plist or to the
    // texture leads to a full read below.
    if (auto loaded = sheets_.find(path); loaded != sheets_.end() && loaded->second.plist == FileStamp::of(path) &&
                                          loaded->second.texture == FileStamp::of(loaded->second.texturePath)) {
        // A sheet whose texture was evicted is read again from its file into the same texture.
        Texture2D* texture = loaded->second.textureObject.get();
        if (!texture || texture->isResident()) return true;
        // On failure the record and its frames stay, so a later call can try again.
        if (!TextureCache::getInstance().makeResident(*texture)) return false;
        Log::info("sprite sheet %s: loaded again (%dx%d)", path.c_str(), texture->pixelsWide(), texture->pixelsHigh());
        // Names that show another sheet's evicted copy can now show this sheet's frames.
        preferResidentFrames();
        return true;
    }
    auto sheet = PropertyList::dictionaryFromFile(path);
    if (!sheet || !sheet->dictionaryForKey("frames")) {
        Log::warning("sprite sheet %s: no frames dictionary", path.c_str());
        return false;
    }
    std::vector<std::string> candidates;
    if (!textureFile.empty()) {
        // A texture given by the caller is the only candidate, with no fallback to the other
        // names.
        candidates.push_back(textureFile);
    } else {
        const Dictionary* metadata = sheet->dictionaryForKey("metadata");
        std::string named = metadata ? metadata->textForKey("textureFileName") : std::string();
        if (!named.empty()) candidates.push_back(named);
        // The directory is cut off because findTexture puts the sheet's directory in front itself.
        // For "ui/hud.plist" the fallbacks are "hud.pvr.ccz" and then "hud.png".
        std::string stem = path.substr(directoryOf(path).size());
        candidates.push_back(replaceExtension(stem, ".pvr.ccz"));
        candidates.push_back(replaceExtension(stem, ".png"));
    }
    std::string texturePath;
    for (const auto& candidate : candidates)
        if (!(texturePath = findTexture(path, candidate)).empty()) break;
    if (texturePath.empty()) {
        Log::warning("sprite sheet %s: texture %s not found", path.c_str(), candidates.front().c_str());
        return false;
    }
    auto texture = TextureCache::getInstance().addImage(texturePath);
    if (!texture) {
        Log::warning("sprite sheet %s: texture %s cannot be loaded", path.c_str(), texturePath.c_str());
        return false;
    }
    // The old frames go only after the new plist and texture were read, so a failed reload leaves
    // the earlier sheet working. They must go before the next call, which overwrites the record
    // that lists them; names the changed plist no longer has disappear this way.
    if (auto previous = sheets_.find(path); previous != sheets_.end()) eraseOwnFrames(previous->second);
    if (!addSpriteFramesWithDictionary(*sheet, texture, path)) return false;
    // The call above stored a fresh record with empty stamps, so these fields can be filled in
    // only after it.
    sheets_[path].plist = FileStamp::of(path);
    sheets_[path].texture = FileStamp::of(texturePath);
    sheets_[path].texturePath = texturePath;
    sheets_[path].textureObject = texture;
    Log::info("sprite sheet %s: loaded (%dx%d)", path.c_str(), texture->pixelsWide(), texture->pixelsHigh());
    return true;
}

// Succeeds even when entries were skipped; only a missing frames dictionary or texture fails.
bool SpriteFrameCache::addSpriteFramesWithDictionary(const Dictionary& sheet, RefPtr<Texture2D> texture,
                                                     const std::string& sourceName) {
    const Dictionary* frames = sheet.dictionaryForKey("frames");
    if (!frames || !texture) return false;
    std::vector<std::string> names;
    std::unordered_map<std::string, RefPtr<SpriteFrame>> own;
    for (const auto& name : frames->allKeys()) {
        const Dictionary* entry = frames->dictionaryForKey(name);
        auto frame = entry ? frameFromEntry(*entry, texture) : nullptr;
        if (!frame) {
            Log::warning("sprite sheet %s: frame %s is malformed, skipped", sourceName.c_str(), name.c_str());
            continue;
        }
        // The sheet loaded last takes the name. An earlier sheet that defines it too still has its
        // frame in its own list and can show it again later.
        frames_[name] = frame;
        names.push_back(name);
        own[name] = frame;
    }
    // Without a source name no record is made, so these frames cannot be removed, held or evicted
    // as a sheet.
    if (!sourceName.empty()) sheets_[sourceName] = Sheet{std::move(names), {}, {}, {}, texture, std::move(own)};
    return true;
}

void SpriteFrameCache::addSpriteFrame(RefPtr<SpriteFrame> frame, const std::string& name) {
    // A null frame is ignored: frames_ never holds null, and code that reads a frame's texture
    // straight from the table relies on that.
    if (frame) frames_[name] = std::move(frame);
}

RefPtr<SpriteFrame> SpriteFrameCache::addSpriteFrameFromFile(const std::string& fileName) {
    auto frame = SpriteFrame::createWithTexture(TextureCache::getInstance().addImage(fileName));
    if (frame) frames_[fileName] = frame;
    return frame;
}

// Looks in the table first, so a loaded frame is found whatever its name looks like. A picture
// loaded here is stored under the name, and the next lookup finds it without touching files.
RefPtr<SpriteFrame> SpriteFrameCache::findOrLoad(const std::string& name) {
    if (auto found = frames_.find(name); found != frames_.end()) return found->second;
    // Frame names are often built from content: only a confined name is looked up as a picture file.
    if (!FileUtils::isConfinedName(name) || FileUtils::getInstance().fullPathForFilename(name).empty()) return nullptr;
    return addSpriteFrameFromFile(name);
}

RefPtr<SpriteFrame> SpriteFrameCache::spriteFrameByName(const std::string& name) {
    auto frame = findOrLoad(name);
    if (!frame) reportMissingFrame(name);
    return frame;
}

RefPtr<SpriteFrame> SpriteFrameCache::spriteFrameOrPlaceholder(const std::string& name) {
    auto frame = spriteFrameByName(name);
    return frame ? frame : placeholderFrame();
}

RefPtr<SpriteFrame> SpriteFrameCache::placeholderFrame() {
    if (placeholder_) return placeholder_;
    constexpr int side = 16, cell = 4;
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // The cell indices are added and even sums are magenta: pixel (5, 2) is in cell (1,
            // 0), sum 1, black; pixel (5, 6) is in cell (1, 1), sum 2, magenta.
            bool magenta = ((x / cell) + (y / cell)) % 2 == 0;
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(magenta ? 255 : 0), 0,
                                     static_cast<std::uint8_t>(magenta ? 255 : 0), 255});
        }
    placeholder_ = SpriteFrame::createWithTexture(
        Texture2D::createWithPixels(side, side, std::move(rgba), true, "missing-frame-placeholder"));
    return placeholder_;
}

void SpriteFrameCache::keepResident(RefPtr<SpriteFrame>& frame) const {
    if (!frame || !frame->texture() || frame->texture()->isResident()) return;
    if (auto standIn = residentStandIn(*frame)) frame = std::move(standIn);
}

RefPtr<SpriteFrame> SpriteFrameCache::residentStandIn(const SpriteFrame& frame) const {
    for (const auto& [path, sheet] : sheets_) {
        if (sheet.textureObject != frame.texture()) continue;
        for (const auto& [name, own] : sheet.own) {
            if (own.get() != &frame) continue;
            auto shown = frames_.find(name);
            if (shown == frames_.end() || !shown->second->texture()->isResident()) return nullptr;
            // Sizes must agree, or a sprite would change its extent in the middle of its life: a
            // 64 x 64 frame is not replaced by a 128 x 128 one of the same name.
            if (shown->second->originalSize() != frame.originalSize()) return nullptr;
            return shown->second;
        }
    }
    return nullptr;
}

// A true answer may have loaded the picture file and added it to the table.
bool SpriteFrameCache::hasSpriteFrame(const std::string& name) { return findOrLoad(name) != nullptr; }

const SpriteFrame* SpriteFrameCache::loadedSpriteFrame(const std::string& name) const {
    auto found = frames_.find(name);
    return found != frames_.end() ? found->second.get() : nullptr;
}

void SpriteFrameCache::reportMissingFrame(const std::string& name) {
    if (reportedMissing_.insert(name).second) Log::warning("sprite frame not found: %s", name.c_str());
}

// A record makes addSpriteFramesWithFile skip reading, so it may stay only while each of its names
// is in frames_. Removing a name that two sheets define drops both records.
void SpriteFrameCache::forgetIncompleteSheets() {
    std::erase_if(sheets_, [this](const auto& sheet) {
        for (const auto& name : sheet.second.frameNames)
            if (!frames_.count(name)) return true;
        return false;
    });
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    frames_.erase(name);
    forgetIncompleteSheets();
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    std::string path = FileUtils::getInstance().fullPathForFilename(plist);
    // The plain name is the fallback for sheets recorded under a source name that is not a file.
    auto sheet = sheets_.find(path.empty() ? plist : path);
    if (sheet == sheets_.end()) return;
    eraseOwnFrames(sheet->second);
    std::string texturePath = sheet->second.texturePath;
    // The record holds the texture both directly and through its frames, so it must go before the
    // references are counted below. The path is copied first because it is part of the record.
    sheets_.erase(sheet);
    // The texture goes with the sheet unless sprites still show it (they keep it alive meanwhile).
    TextureCache& textures = TextureCache::getInstance();
    // Two references are expected here: the local pointer and the texture cache's own. A third
    // means that a frame or something else still uses the texture.
    if (auto texture = textures.textureForKey(texturePath); texture && texture->referenceCount() <= 2)
        textures.removeTexture(texture.get());
    // Names just forgotten may be defined by another resident sheet, which takes them over.
    preferResidentFrames();
}

void SpriteFrameCache::eraseOwnFrames(const Sheet& sheet) {
    for (const auto& name : sheet.frameNames) {
        auto shown = frames_.find(name);
        auto own = sheet.own.find(name);
        // A name taken over by another sheet stays: if A and B both define "coin" and B was loaded
        // later, erasing A's frames leaves "coin" showing B's.
        if (shown != frames_.end() && (own == sheet.own.end() || own->second == shown->second)) frames_.erase(shown);
    }
}

bool SpriteFrameCache::holdSheet(const std::string& plist) {
    // A sheet about to be read makes room first: what no screen holds any more leaves before it, so
    // a screen coming back does not hold its sheets beside those of the one that just left.
    const Sheet* sheet = loadedSheet(plist);
    if (!sheet || !sheet->textureObject || !sheet->textureObject->isResident()) evictSuspendedSheets();
    if (!addSpriteFramesWithFile(plist)) return false;
    // Counted only after a successful load, so a failed hold must not be paired with a release.
    // The count is kept under the name as given, and releaseSheet or suspendSheet must be called
    // with the same spelling.
    ++holds_[plist];
    return true;
}

void SpriteFrameCache::releaseSheet(const std::string& plist) {
    auto held = holds_.find(plist);
    // A name without a hold, for example one whose last hold was suspended, is left alone.
    if (held == holds_.end()) return;
    if (--held->second > 0) return;
    holds_.erase(held);
    // The name can still be listed from an earlier suspension if the sheet was held again before
    // the next eviction.
    suspended_.erase(plist);
    removeSpriteFramesFromFile(plist);
}

void SpriteFrameCache::suspendSheet(const std::string& plist) {
    auto held = holds_.find(plist);
    if (held == holds_.end()) return;
    if (--held->second > 0) return;
    // Leaving holds_ is what lets evictSuspendedSheets see the sheet as unheld. Unlike a release,
    // the record and its frames stay in place.
    holds_.erase(held);
    suspended_.insert(plist);
}

// The pointer is good until that sheet's record is erased; adding other sheets does not move it.
SpriteFrameCache::Sheet* SpriteFrameCache::loadedSheet(const std::string& plist) {
    std::string path = FileUtils::getInstance().fullPathForFilename(plist);
    auto sheet = sheets_.find(path.empty() ? plist : path);
    return sheet == sheets_.end() ? nullptr : &sheet->second;
}

void SpriteFrameCache::evictSuspendedSheets() {
    if (suspended_.empty()) return;
    std::unordered_set<std::string> names;
    // The whole list is taken at once, so each name gets one try; a sheet held again, or whose
    // texture does not let itself be evicted, comes back only through another suspendSheet.
    names.swap(suspended_);
    for (const auto& name : names) {
        if (holds_.count(name)) continue;  // held again meanwhile
        Sheet* sheet = loadedSheet(name);
        Texture2D* texture = sheet ? sheet->textureObject.get() : nullptr;
        if (!texture || !texture->isResident() || !texture->evict()) continue;
        Log::info("sprite sheet %s: unloaded (%dx%d), no screen on the stage draws from it", name.c_str(),
                  texture->pixelsWide(), texture->pixelsHigh());
    }
    // Run after the whole loop, so that a name is not handed to a sheet that is evicted a moment
    // later.
    preferResidentFrames();
}

void SpriteFrameCache::preferResidentFrames() {
    for (const auto& [path, sheet] : sheets_) {
        if (!sheet.textureObject || !sheet.textureObject->isResident()) continue;
        for (const auto& [name, frame] : sheet.own) {
            auto shown = frames_.find(name);
            if (shown == frames_.end()) frames_[name] = frame;
            else if (shown->second != frame && !shown->second->texture()->isResident()) shown->second = frame;
        }
    }
}

std::size_t SpriteFrameCache::residentSheetBytes() const {
    std::size_t bytes = 0;
    for (const auto& [path, sheet] : sheets_)
        if (sheet.textureObject && sheet.textureObject->isResident())
            bytes += static_cast<std::size_t>(sheet.textureObject->pixelsWide()) * sheet.textureObject->pixelsHigh() * 4;
    return bytes;
}

// Forgetting the holds makes a later release by an old holder do nothing, unless the name was held
// anew. The placeholder is kept, and textures are not removed from the texture cache here.
void SpriteFrameCache::removeAllSpriteFrames() {
    frames_.clear();
    sheets_.clear();
    holds_.clear();
    suspended_.clear();
    reportedMissing_.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    // A sheet's own list holds its frames too.
    auto heldByItsSheet = [this](const std::string& name, const SpriteFrame* frame) {
        for (const auto& [path, sheet] : sheets_)
            if (auto own = sheet.own.find(name); own != sheet.own.end() && own->second.get() == frame) return 1;
        return 0;
    };
    std::erase_if(frames_, [&](const auto& entry) {
        // The table accounts for one reference and the sheet's list for another. A sheet's frame
        // with a count of 2 is therefore unused and goes, while a single picture with a count of 2
        // is held by someone and stays.
        return entry.second->referenceCount() <= 1 + heldByItsSheet(entry.first, entry.second.get());
    });
    // Must follow the removal: the count above needs the records, and dropping them lets go of the
    // remaining references to the removed frames.
    forgetIncompleteSheets();
}
