#pragma once

#include <optional>
#include <string>

class JsonOut;
class ServiceStore;

// The desktop's stand-in for the phone's store: diamond packs bought for nothing, with real
// orders (paid, then finished by the game). A failure setting makes it answer as a troubled
// store does, for trying the shop's paths.
class SandboxStore {
public:
    static constexpr int kPackCount = 5;
    static constexpr const char* kEnvironmentVariable = "ZUMBLO_STORE_FAILURE";

    struct Failure {
        // Status: every purchase request is refused with `status` and no order is made.
        // Unfinished: the order is paid but the request is answered as lost (-7), so the
        // next inventory check finds it paid and undelivered (-3).
        enum class Kind { None, Status, Unfinished };
        Kind kind = Kind::None;
        int status = 0;

        // "", "none", a negative status ("-9") or "unfinished"; nullopt for anything else.
        static std::optional<Failure> parse(const std::string& text);
        // The option's text when given, else the environment variable; a bad environment value
        // is logged and ignored.
        static Failure fromSetting(const std::string& optionText);
        std::string describe() const;
    };

    // An answer: status 0 is success; tag, when set, replaces the request's tag (the pack of a
    // pending order).
    struct Answer {
        int status = 0;
        std::string message;
        std::optional<int> tag;
        // An order was paid (also when its answer is withheld): its goods are the player's.
        bool paid = false;
    };

    SandboxStore(ServiceStore& store, Failure failure) : store_(store), failure_(failure) {}

    Answer request(long long userId, int pack, long long now);
    Answer finish(long long userId, int pack, long long now);
    Answer checkInventory(long long userId);
    // Paid orders not yet finished, as the member "orders".
    void writeInventory(long long userId, JsonOut& out);
    void forget(long long userId);

private:
    ServiceStore& store_;
    Failure failure_;
};
