#pragma once

#include <functional>
#include <string>

// Where the host's answers enter the game. The host names a target: the success target goes to
// the response handler's success path, any other to its error path. Answers must be handled on
// the main thread; the program installs a poster that queues them there (without one they are
// handled at once, on the calling thread).
class HostAnswerRouter {
public:
    static constexpr const char* kSuccessTarget = "onKakaoResonseComplete";
    static constexpr const char* kErrorTarget = "onKakaoResonseError";

    using Task = std::function<void()>;
    using Poster = std::function<void(Task)>;

    using TokenReceiver = std::function<void(const std::string& token)>;

    static void deliver(const std::string& target, const std::string& text);
    // The host hands over the push-notification device token; it reaches the receiver (the
    // application) on the main thread, like an answer. Without a receiver it is dropped.
    static void deliverDeviceToken(const std::string& token);
    static void setDeviceTokenReceiver(TokenReceiver receiver);
    // An empty poster restores direct delivery.
    static void setMainThreadPoster(Poster poster);
};
