#pragma once

#include <string>

#include "engine/core/Ref.h"

// A text value. Numbers in game data live as decimal texts; reading a non-number gives 0,
// as the C library's atoi/atof do. A number beyond the range of the reading's type reads as the
// nearest value it has (the C functions leave that undefined), and a non-finite real reads as 0.
class String : public Ref {
public:
    explicit String(std::string text = {}) : text_(std::move(text)) {}

    static RefPtr<String> create(std::string text) { return makeRef<String>(std::move(text)); }
    static RefPtr<String> createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static RefPtr<String> createWithInt(long long value);

    const std::string& str() const { return text_; }
    const char* getCString() const { return text_.c_str(); }
    std::size_t length() const { return text_.size(); }

    int intValue() const;
    long long longValue() const;
    double doubleValue() const;
    float floatValue() const { return static_cast<float>(doubleValue()); }
    bool boolValue() const;

    void setString(std::string text) { text_ = std::move(text); }
    bool isEqual(const String& other) const { return text_ == other.text_; }

private:
    std::string text_;
};
