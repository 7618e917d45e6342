#pragma once

#include <SDL_ttf.h>

// Sets a font's outline for the lifetime of the object; the fonts are shared, so it is set back
// to none afterwards.
class FontOutlineScope {
public:
    FontOutlineScope(TTF_Font* font, int width) : font_(font) { TTF_SetFontOutline(font_, width); }
    ~FontOutlineScope() { TTF_SetFontOutline(font_, 0); }
    FontOutlineScope(const FontOutlineScope&) = delete;
    FontOutlineScope& operator=(const FontOutlineScope&) = delete;

private:
    TTF_Font* font_;
};
