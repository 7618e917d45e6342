#pragma once

#include <functional>
#include <string>

// Callbacks of the service requests. Any of them may be empty. Errors carry the service's status
// as decimal text and its message; tagged callbacks get back the caller's tag.
using KakaoCallback = std::function<void()>;
using KakaoErrorCallback = std::function<void(const std::string& status, const std::string& message)>;
using KakaoTaggedCallback = std::function<void(int tag)>;
using KakaoTaggedErrorCallback = std::function<void(const std::string& status, const std::string& message, int tag)>;
using KakaoAuthCallback = std::function<void(bool authorized)>;
