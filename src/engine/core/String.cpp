#include "engine/core/String.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

RefPtr<String> String::createWithFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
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

int String::intValue() const { return std::atoi(text_.c_str()); }

long long String::longValue() const { return std::atoll(text_.c_str()); }

double String::doubleValue() const { return std::atof(text_.c_str()); }

bool String::boolValue() const {
    if (text_.empty()) return false;
    if (text_ == "true" || text_ == "yes") return true;
    return doubleValue() != 0.0;
}
