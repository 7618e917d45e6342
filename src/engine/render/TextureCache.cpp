/*
 * Finds or loads textures by key and reloads a file when its stamp has changed. textures_ owns a
 * reference to each texture, while stamps_ has entries just for those loaded from files, so a key
 * without a stamp marks a picture supplied from memory. Fresh or restored pixels go through
 * handOver, which uploads them and may then drop them.
 */
#include "engine/render/TextureCache.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/render/Image.h"

TextureCache& TextureCache::getInstance() {
    static TextureCache instance;
    return instance;
}

std::string TextureCache::keyFor(const std::string& pathOrName) const {
    // An exact key wins over the search paths, so a caller's own key is found even if a file has
    // that name.
    if (textures_.count(pathOrName)) return pathOrName;
    std::string full = FileUtils::getInstance().fullPathForFilename(pathOrName);
    return full.empty() ? pathOrName : full;
}

RefPtr<Texture2D> TextureCache::addImage(const std::string& pathOrName) {
    if (pathOrName.empty()) return nullptr;
    // Pictures decoded from memory are found under their key alone.
    if (auto found = textures_.find(pathOrName); found != textures_.end() && !stamps_.count(pathOrName))
        return found->second;
    std::string full = FileUtils::getInstance().fullPathForFilename(pathOrName);
    if (full.empty()) {
        Log::warning("texture %s: file not found", pathOrName.c_str());
        return nullptr;
    }
    // Taken before the file is read: if the file changes meanwhile, the older stamp makes the next
    // call load it again.
    FileStamp stamp = FileStamp::of(full);
    auto cached = textures_.find(full);
    auto cachedStamp = stamps_.find(full);
    if (cached != textures_.end() && cachedStamp != stamps_.end() && cachedStamp->second == stamp) {
        // The result is ignored: a texture that cannot be read back is still returned, evicted.
        makeResident(*cached->second);
        return cached->second;
    }
    auto image = headersOnly_ ? Image::readFileHeader(full) : Image::decodeFile(full);
    // The old stamp stays too, so the next call tries the file again.
    if (!image) return cached != textures_.end() ? cached->second : nullptr;  // a broken update keeps the old one
    auto texture = headersOnly_ ? Texture2D::createUnread(*image, full) : Texture2D::createWithImage(std::move(*image), full);
    if (texture) {
        // Must precede handOver, because releasePixels refuses a texture without a source file.
        texture->setSourceFile(full);
        handOver(*texture);
        // A changed file gets a new texture object; holders of the old one keep the old picture.
        textures_[full] = texture;
        stamps_[full] = stamp;
    }
    return texture;
}

void TextureCache::handOver(Texture2D& texture) {
    // The uploader runs while the pixels are still there; released first, they would have to be
    // decoded again for it.
    if (uploader_) uploader_(texture);
    if (releaseOnLoad_) texture.releasePixels();
}

bool TextureCache::makeResident(Texture2D& texture) {
    if (texture.isResident()) return true;
    auto image = Image::decodeFile(texture.sourceFile());
    // restorePixels refuses data whose byte count does not fit the texture's size, and the texture
    // then stays evicted.
    if (!image || !texture.restorePixels(std::move(image->rgba))) {
        Log::warning("texture %s: cannot be read again; it stays unloaded", texture.sourceFile().c_str());
        return false;
    }
    handOver(texture);
    return true;
}

RefPtr<Texture2D> TextureCache::addImageData(const std::vector<std::uint8_t>& data, const std::string& key) {
    auto image = Image::decode(data, key);
    if (!image) return nullptr;
    auto texture = Texture2D::createWithImage(std::move(*image), key);
    if (texture) addTexture(texture, key);
    return texture;
}

void TextureCache::addTexture(RefPtr<Texture2D> texture, const std::string& key) {
    if (!texture) return;
    textures_[key] = std::move(texture);
    // A stamp left from a file under this key would make addImage treat the new picture as that
    // file's.
    stamps_.erase(key);
}

RefPtr<Texture2D> TextureCache::textureForKey(const std::string& pathOrName) const {
    auto found = textures_.find(keyFor(pathOrName));
    return found == textures_.end() ? nullptr : found->second;
}

std::string TextureCache::keyForTexture(const Texture2D* texture) const {
    // A linear search, as the map is keyed the other way; an unknown texture gives an empty key.
    for (const auto& [key, held] : textures_)
        if (held.get() == texture) return key;
    return {};
}

void TextureCache::removeTexture(const Texture2D* texture) {
    removeTextureForKey(keyForTexture(texture));
}

void TextureCache::removeTextureForKey(const std::string& pathOrName) {
    // Resolved before erasing, so both maps lose the same key.
    std::string key = keyFor(pathOrName);
    textures_.erase(key);
    stamps_.erase(key);
}

void TextureCache::removeAllTextures() {
    textures_.clear();
    stamps_.clear();
}

void TextureCache::removeUnusedTextures() {
    std::erase_if(textures_, [this](const auto& entry) {
        // A count of 1 is the cache's own reference. The stamp goes along with its texture,
        // keeping the two maps in step.
        bool unused = entry.second->referenceCount() <= 1;
        if (unused) stamps_.erase(entry.first);
        return unused;
    });
}

// Counts by size, wherever the pixels are: a released 100 by 50 texture adds 20000 bytes here and
// none to bytesInMemory. One made from a header alone counts the same way.
std::size_t TextureCache::residentBytes() const {
    std::size_t bytes = 0;
    for (const auto& [key, texture] : textures_)
        if (texture->isResident()) bytes += static_cast<std::size_t>(texture->pixelsWide()) * texture->pixelsHigh() * 4;
    return bytes;
}

std::size_t TextureCache::bytesInMemory() const {
    std::size_t bytes = 0;
    for (const auto& [key, texture] : textures_)
        if (texture->pixelsInMemory()) bytes += static_cast<std::size_t>(texture->pixelsWide()) * texture->pixelsHigh() * 4;
    return bytes;
}
