#include "engine/render/TextureCache.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/render/Image.h"

TextureCache& TextureCache::getInstance() {
    static TextureCache instance;
    return instance;
}

std::string TextureCache::keyFor(const std::string& pathOrName) const {
    if (textures_.count(pathOrName)) return pathOrName;
    std::string full = FileUtils::getInstance().fullPathForFilename(pathOrName);
    return full.empty() ? pathOrName : full;
}

RefPtr<Texture2D> TextureCache::addImage(const std::string& pathOrName) {
    if (pathOrName.empty()) return nullptr;
    if (auto found = textures_.find(pathOrName); found != textures_.end()) return found->second;
    std::string full = FileUtils::getInstance().fullPathForFilename(pathOrName);
    if (full.empty()) {
        Log::warning("texture %s: file not found", pathOrName.c_str());
        return nullptr;
    }
    if (auto found = textures_.find(full); found != textures_.end()) return found->second;
    auto image = Image::decodeFile(full);
    if (!image) return nullptr;
    auto texture = Texture2D::createWithImage(std::move(*image), full);
    if (texture) textures_[full] = texture;
    return texture;
}

RefPtr<Texture2D> TextureCache::addImageData(const std::vector<std::uint8_t>& data, const std::string& key) {
    auto image = Image::decode(data, key);
    if (!image) return nullptr;
    auto texture = Texture2D::createWithImage(std::move(*image), key);
    if (texture) textures_[key] = texture;
    return texture;
}

void TextureCache::addTexture(RefPtr<Texture2D> texture, const std::string& key) {
    if (texture) textures_[key] = std::move(texture);
}

RefPtr<Texture2D> TextureCache::textureForKey(const std::string& pathOrName) const {
    auto found = textures_.find(keyFor(pathOrName));
    return found == textures_.end() ? nullptr : found->second;
}

std::string TextureCache::keyForTexture(const Texture2D* texture) const {
    for (const auto& [key, held] : textures_)
        if (held.get() == texture) return key;
    return {};
}

void TextureCache::removeTexture(const Texture2D* texture) {
    std::erase_if(textures_, [texture](const auto& entry) { return entry.second.get() == texture; });
}

void TextureCache::removeTextureForKey(const std::string& pathOrName) { textures_.erase(keyFor(pathOrName)); }

void TextureCache::removeAllTextures() { textures_.clear(); }

void TextureCache::removeUnusedTextures() {
    std::erase_if(textures_, [](const auto& entry) { return entry.second->referenceCount() <= 1; });
}
