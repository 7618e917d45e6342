#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/FileStamp.h"
#include "engine/render/SpriteFrame.h"

class Dictionary;

// Named sprite frames. Sheets are a frames-dictionary property list ("name.plist") beside its
// texture (named by the metadata's textureFileName, else "name.pvr.ccz", else "name.png");
// single pictures become a frame named by their file name. Main thread only.
class SpriteFrameCache {
public:
    static SpriteFrameCache& getInstance();
    // False once the cache went away at the program's end (nodes destroyed later let go of nothing).
    static bool exists();

    // Loads every frame of the sheet; the plist and its texture are resolved through FileUtils
    // (an absolute path is used as it is; the texture is looked up beside the plist first). A sheet
    // already loaded from the same, unchanged files is not read again; a changed one replaces
    // its frames. False, with a log line, when the plist
    // or its texture cannot be read; frames with a malformed entry are skipped with a log line.
    bool addSpriteFramesWithFile(const std::string& plist);
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    bool addSpriteFramesWithDictionary(const Dictionary& sheet, RefPtr<Texture2D> texture,
                                       const std::string& sourceName = {});
    void addSpriteFrame(RefPtr<SpriteFrame> frame, const std::string& name);
    // Loads a single picture file (through TextureCache) as the frame named by the given name.
    RefPtr<SpriteFrame> addSpriteFrameFromFile(const std::string& fileName);

    // The frame of that name; when no sheet holds it, a picture file of that name (PNG, ...)
    // found through FileUtils. When neither exists: null, and "sprite frame not found: <name>"
    // is logged once per name.
    RefPtr<SpriteFrame> spriteFrameByName(const std::string& name);
    // True when spriteFrameByName would find the frame; never logs.
    bool hasSpriteFrame(const std::string& name);
    // The frame of that name if it is loaded already, else null; never loads nor logs.
    const SpriteFrame* loadedSpriteFrame(const std::string& name) const;
    // The named frame, or (reported once, as above) a visible placeholder frame, never null.
    RefPtr<SpriteFrame> spriteFrameOrPlaceholder(const std::string& name);
    // A frame whose texture was evicted is swapped for the same-named frame of a resident sheet
    // showing the same picture size (several sheets define some names), where there is one.
    // Drawing calls it so that a sprite made while another sheet's copy was loaded keeps showing
    // the picture.
    void keepResident(RefPtr<SpriteFrame>& frame) const;
    // A 16 x 16 magenta and black checker that stands in for frames that are not loaded.
    RefPtr<SpriteFrame> placeholderFrame();
    // Logs the missing-frame line unless it was logged for this name before (since the last
    // removeAllSpriteFrames).
    void reportMissingFrame(const std::string& name);

    void removeSpriteFrameByName(const std::string& name);
    // Removes the frames that the sheet defines, and its texture from the TextureCache unless
    // sprites still show it.
    void removeSpriteFramesFromFile(const std::string& plist);
    // Screens that share sheets count their use: the first hold loads the sheet (false, logged,
    // when it cannot), the last release removes it. SpriteSheetHold does this for a screen's life.
    // A held sheet whose texture was evicted gets its pixels back. A hold that reads a sheet first
    // evicts the suspended sheets nobody holds again by then (evictSuspendedSheets), so two
    // screens' sheets are not in memory together.
    bool holdSheet(const std::string& plist);
    void releaseSheet(const std::string& plist);
    // Gives up a hold for a while (a screen left the stage): at the last one the sheet's texture
    // is evicted at the next evictSuspendedSheets, unless someone holds the sheet again first.
    // Its frames stay known, so what still shows them draws them again once it is held again.
    void suspendSheet(const std::string& plist);
    // The director calls this once a frame, after the scene change: a screen entering holds its
    // sheets before the one leaving has let go, so sheets the two share are not read again.
    void evictSuspendedSheets();
    // Bytes of the textures of the loaded sheets that are resident.
    std::size_t residentSheetBytes() const;
    void removeAllSpriteFrames();
    // Drops frames nobody but the cache holds.
    void removeUnusedSpriteFrames();
    std::size_t count() const { return frames_.size(); }

private:
    RefPtr<SpriteFrame> residentStandIn(const SpriteFrame& frame) const;
    SpriteFrameCache();
    ~SpriteFrameCache();
    RefPtr<SpriteFrame> findOrLoad(const std::string& name);
    // A sheet that lost a frame may be loaded again.
    void forgetIncompleteSheets();

    std::unordered_map<std::string, RefPtr<SpriteFrame>> frames_;
    struct Sheet {
        std::vector<std::string> frameNames;
        FileStamp plist, texture;
        std::string texturePath;
        RefPtr<Texture2D> textureObject;
        // Its own frames: a name that several sheets define shows whichever of them is resident.
        std::unordered_map<std::string, RefPtr<SpriteFrame>> own;
    };
    // Names whose frame's texture is evicted (or that no frame shows) show the same-named frame of
    // a resident sheet.
    void preferResidentFrames();
    // Forgets the names that show this sheet's own frames.
    void eraseOwnFrames(const Sheet& sheet);
    // The sheet loaded from that plist (held names resolve through FileUtils), or null.
    Sheet* loadedSheet(const std::string& plist);
    std::unordered_map<std::string, Sheet> sheets_;  // by full plist path
    std::unordered_set<std::string> reportedMissing_;
    std::unordered_map<std::string, int> holds_;  // by the name the holders gave
    std::unordered_set<std::string> suspended_;   // names whose last hold was suspended
    RefPtr<SpriteFrame> placeholder_;
};
