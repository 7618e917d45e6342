/*
 * Text values built from formats and numbers and read back as numbers or truth values, with the C
 * library doing the parsing.
 */
#include "engine/core/String.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

RefPtr<String> String::createWithFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This pass only measures and uses up the copy, leaving args intact for the second pass.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<std::size_t>(n));
    }
    va_end(args);
    return create(std::move(text));
}

RefPtr<String> String::createWithInt(long long value) {
    return create(std::to_string(value));
}

int String::intValue() const {
    // Clamping comes before narrowing, so "3000000000" gives 2147483647 instead of wrapping.
    return static_cast<int>(std::clamp<long long>(std::strtoll(text_.c_str(), nullptr, 10), INT_MIN, INT_MAX));
}

// strtoll itself saturates at the range of long long.
long long String::longValue() const { return std::strtoll(text_.c_str(), nullptr, 10); }

double String::doubleValue() const {
    double value = std::strtod(text_.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

bool String::boolValue() const {
    if (text_.empty()) return false;
    if (text_ == "true" || text_ == "yes") return true;
    // Other words read as 0, so "True" is false while "0.5" is true.
    return doubleValue() != 0.0;
}
