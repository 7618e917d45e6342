#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

typedef struct _TTF_Font TTF_Font;

// Finds and opens the fonts that labels name. A name resolves to the first of: the exact file
// (an absolute path, or a file in FileUtils' search paths or under their "fonts/"), the name plus
// ".ttf" under "fonts/", "fonts/system.ttf", then the system's NanumGothic. An empty name is the
// system font. Resolutions are cached until the search paths change; opened fonts are cached by
// file and size. SDL_ttf is started on first use and needs no video. Main thread only.
class FontLibrary {
public:
    static constexpr const char* systemFontName = "system.ttf";
    static constexpr const char* lastResortFont = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";

    static FontLibrary& getInstance();
    ~FontLibrary();

    // Full path of the font file for the name; "" when not even the last resort exists.
    // A name that falls back is logged once.
    std::string resolve(const std::string& fontName);
    // The font opened at the point size (rounded, at least 1); null with a log line when no
    // font can be opened. Owned by the library.
    TTF_Font* font(const std::string& fontName, float pointSize);
    // Closes every open font and forgets resolutions (after search paths change).
    void clear();

private:
    FontLibrary() = default;
    std::string findFontFile(const std::string& fontName) const;

    struct FontCloser {
        void operator()(TTF_Font* font) const;
    };
    std::unordered_map<std::string, std::string> resolved_;
    std::vector<std::string> resolvedWithPaths_;  // the search paths the resolutions were made with
    std::map<std::pair<std::string, int>, std::unique_ptr<TTF_Font, FontCloser>> fonts_;
    bool ttfStarted_ = false;
};
