// Sprite sheets: a frames dictionary read as a property list, its frames cut from a 64 x 64 texture.
#include "FuzzSupport.h"
#include "engine/core/PropertyList.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzing();
    static RefPtr<Texture2D> texture =
        Texture2D::createWithPixels(64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 255), false, "fuzz-sheet");
    auto sheet = PropertyList::dictionaryFromText(textOf(data, size));
    if (!sheet) return 0;
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    cache.addSpriteFramesWithDictionary(*sheet, texture, "fuzz.plist");
    cache.removeAllSpriteFrames();
    return 0;
}
