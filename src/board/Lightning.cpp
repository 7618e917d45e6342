#include "board/Lightning.h"

RefPtr<Lightning> Lightning::create(Point start, Point end, float width, Color4B color, const std::string& texture) {
    RefPtr<Lightning> bolt(new Lightning());
    bolt->initWithLine(start, end, width, color, texture);
    return bolt;
}
