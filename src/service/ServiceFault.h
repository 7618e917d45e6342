#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

// Makes the game service refuse requests before they reach the store, for trying the game's
// failure paths: every request of one action ("UseHeart"), the first request of each action
// ("each": a retry then succeeds), or every Nth request ("every:7"), with a status (default -500:
// "UseHeart:-503"). A refused request changes nothing.
class ServiceFault {
public:
    static constexpr const char* kEnvironmentVariable = "ZUMBLO_SERVICE_FAILURE";
    static constexpr int kDefaultStatus = -500;

    enum class Kind { None, Action, EachOnce, EveryNth };

    // "", "none", "ACTION", "each", "every:N", each optionally followed by ":STATUS" (negative);
    // nullopt for anything else.
    static std::optional<ServiceFault> parse(const std::string& text);
    // The option's text when given, else the environment variable; a bad value is logged and
    // ignored.
    static ServiceFault fromSetting(const std::string& optionText);

    ServiceFault() = default;
    // The status to refuse this request of `action` with; none when it goes through. Counts the
    // requests (thread-safe).
    std::optional<int> refusal(const std::string& action);
    Kind kind() const { return kind_; }
    std::string describe() const;

private:
    struct Seen {
        std::mutex mutex;
        long requests = 0;
        std::set<std::string> actions;
    };

    Kind kind_ = Kind::None;
    std::string action_;
    long every_ = 0;
    int status_ = kDefaultStatus;
    std::shared_ptr<Seen> seen_ = std::make_shared<Seen>();
};
