/*
 * Turns a font name into a file path and then into an open SDL_ttf font, remembering both steps.
 * font() first asks resolve(), which drops stale answers when the search paths differ from those
 * it last used and otherwise calls findFontFile() just for names it has not met. The path and the
 * rounded size then pick an open font, or SDL_ttf is started and the file opened. The pointers
 * handed out stay owned by the map of open fonts.
 */
#include "engine/text/FontLibrary.h"

#include <SDL_ttf.h>

#include <cmath>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string inResources(const std::string& name) {
    if (name.empty()) return {};
    if (name.front() == '/') return FileUtils::isFileExist(name) ? name : std::string();
    return FileUtils::getInstance().fullPathForFilename(name);
}

} // namespace

void FontLibrary::FontCloser::operator()(TTF_Font* font) const { TTF_CloseFont(font); }

FontLibrary& FontLibrary::getInstance() {
    static FontLibrary instance;
    return instance;
}

FontLibrary::~FontLibrary() {
    // Fonts must close while SDL_ttf is still running; left to the member's own destruction they
    // would close after TTF_Quit.
    fonts_.clear();
    if (ttfStarted_) TTF_Quit();
}

std::string FontLibrary::findFontFile(const std::string& fontName) const {
    std::string found;
    if (!fontName.empty()) {
        found = inResources(fontName);
        if (found.empty() && fontName.front() != '/') found = inResources("fonts/" + fontName);
        // "Title" is tried here as "fonts/Title.ttf"; absolute paths get no such variants.
        if (found.empty() && !endsWith(fontName, ".ttf") && fontName.front() != '/')
            found = inResources("fonts/" + fontName + ".ttf");
        if (!found.empty()) return found;
    }
    found = inResources(std::string("fonts/") + systemFontName);
    if (found.empty()) found = inResources(systemFontName);
    if (found.empty() && FileUtils::isFileExist(lastResortFont)) found = lastResortFont;
    if (!fontName.empty())
        Log::warning("font %s not found, using %s", fontName.c_str(), found.empty() ? "nothing" : found.c_str());
    return found;
}

std::string FontLibrary::resolve(const std::string& fontName) {
    if (const auto& paths = FileUtils::getInstance().searchPaths(); paths != resolvedWithPaths_) {
        // Open fonts stay, because they are keyed by full path and not by name.
        resolved_.clear();
        resolvedWithPaths_ = paths;
    }
    auto known = resolved_.find(fontName);
    if (known != resolved_.end()) return known->second;
    std::string path = findFontFile(fontName);
    if (path.empty()) Log::error("no font file at all for \"%s\"", fontName.c_str());
    // An empty path is remembered too, so a hopeless name is neither searched for nor logged again
    // until the paths change.
    resolved_[fontName] = path;
    return path;
}

TTF_Font* FontLibrary::font(const std::string& fontName, float pointSize) {
    std::string path = resolve(fontName);
    if (path.empty()) return nullptr;
    int size = std::max(1, static_cast<int>(std::lround(pointSize)));
    // Names that resolve to one file share its font, and 23.6 and 24 points share one size.
    auto key = std::make_pair(path, size);
    if (auto open = fonts_.find(key); open != fonts_.end()) return open->second.get();
    if (!ttfStarted_) {
        if (TTF_Init() != 0) {
            Log::error("cannot start SDL_ttf: %s", TTF_GetError());
            return nullptr;
        }
        ttfStarted_ = true;
    }
    TTF_Font* opened = TTF_OpenFont(path.c_str(), size);
    if (!opened && path != lastResortFont && FileUtils::isFileExist(lastResortFont)) {
        Log::warning("cannot open font %s: %s; using %s", path.c_str(), TTF_GetError(), lastResortFont);
        opened = TTF_OpenFont(lastResortFont, size);
    }
    if (!opened) {
        Log::error("cannot open font %s: %s", path.c_str(), TTF_GetError());
        return nullptr;
    }
    // The key keeps the resolved path even when the last resort was opened in its place, so the
    // failing file is not tried again on each call.
    fonts_.emplace(key, std::unique_ptr<TTF_Font, FontCloser>(opened));
    return opened;
}

void FontLibrary::clear() {
    // Pointers returned earlier by font() are no longer valid after this.
    fonts_.clear();
    resolved_.clear();
    resolvedWithPaths_.clear();
}
