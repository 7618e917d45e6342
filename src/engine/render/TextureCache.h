#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/FileStamp.h"
#include "engine/render/Texture2D.h"

// The engine's loaded textures, keyed by the full path of their file (or a caller's key for
// pictures decoded from memory). Main thread only.
class TextureCache {
public:
    static TextureCache& getInstance();

    // A file name is resolved through FileUtils' search paths; an absolute path is used as it
    // is. Gives the cached texture when the file was loaded before and has not changed since.
    // A missing or undecodable file gives null and one log line.
    RefPtr<Texture2D> addImage(const std::string& pathOrName);
    // Decodes the bytes (format detected from the data) and caches the result under key.
    // An existing texture under the key is replaced. Null and a log line when undecodable.
    RefPtr<Texture2D> addImageData(const std::vector<std::uint8_t>& data, const std::string& key);
    void addTexture(RefPtr<Texture2D> texture, const std::string& key);

    // Lookup without loading: by key, or by a name that resolves to a cached file.
    RefPtr<Texture2D> textureForKey(const std::string& pathOrName) const;
    std::string keyForTexture(const Texture2D* texture) const;

    void removeTexture(const Texture2D* texture);
    void removeTextureForKey(const std::string& pathOrName);
    void removeAllTextures();
    // Drops the textures nobody but the cache holds.
    void removeUnusedTextures();
    std::size_t count() const { return textures_.size(); }

    // Whether a texture loaded from a file lets go of its pixels at once (they are read again
    // if asked for). Backends that never upload (headless) turn this on; a window backend drops
    // them after the upload instead.
    void setReleasePixelsOnLoad(bool release) { releaseOnLoad_ = release; }
    bool releasesPixelsOnLoad() const { return releaseOnLoad_; }
    // Whether pictures from files are only measured (their headers read, no pixels decoded): for
    // a program that draws nothing, such as a replay checker. Their pixels are read if asked for.
    void setHeadersOnly(bool headersOnly) { headersOnly_ = headersOnly; }
    // Bytes of pixels the cached textures hold in memory.
    std::size_t bytesInMemory() const;
    // Bytes of pixels of the cached textures that are resident (in memory or in a backend).
    std::size_t residentBytes() const;

    // Reads an evicted texture's pixels back from its file and hands them to the uploader; true
    // when the texture is resident afterwards. A file that changed size or went away keeps it
    // evicted, with a log line.
    bool makeResident(Texture2D& texture);

    // Called with each texture loaded from a file, as soon as it is made: a window backend
    // uploads it there and then, so only one picture's pixels are in memory at a time while a
    // screen loads its sheets. Empty: none. The backend clears it when it goes.
    void setUploader(std::function<void(Texture2D&)> uploader) { uploader_ = std::move(uploader); }

private:
    TextureCache() = default;
    std::string keyFor(const std::string& pathOrName) const;
    // A texture just given its pixels: to the uploader, then its pixels go if they need not stay.
    void handOver(Texture2D& texture);

    std::unordered_map<std::string, RefPtr<Texture2D>> textures_;
    std::unordered_map<std::string, FileStamp> stamps_;  // of the textures loaded from files
    bool releaseOnLoad_ = false;
    bool headersOnly_ = false;
    std::function<void(Texture2D&)> uploader_;
};
