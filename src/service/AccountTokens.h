#pragma once

#include <cstddef>
#include <optional>
#include <string>

class ServiceStore;

struct TokenPair {
    std::string access;
    std::string refresh;
    bool empty() const { return access.empty(); }
};

// The access and refresh tokens of the accounts. Only their SHA-256 digests are stored, so the
// database file gives no one a way in. An account keeps at most kPairsPerAccount pairs (the
// oldest go). A refresh token that was used stays usable for kRenewalGraceSeconds, until the pair
// that replaced it is first used: the answer carrying that pair may have been lost on its way.
class AccountTokens {
public:
    static constexpr long long kPairsPerAccount = 8;
    static constexpr long long kRenewalGraceSeconds = 10 * 60;

    AccountTokens(ServiceStore& store, long long accessLifetime, long long refreshLifetime)
        : store_(store), accessLifetime_(accessLifetime), refreshLifetime_(refreshLifetime) {}

    struct Check {
        long long userId = 0;  // 0: no account
        TokenPair renewed;     // new tokens when an expired access token was refreshed
    };

    // A new pair; predecessor is the digest of the refresh token it replaces (empty at Login).
    TokenPair issue(long long userId, long long now, const std::string& predecessor = {});
    // The account a request's tokens open: a live access token, or else a live refresh token
    // (used up: a new pair replaces it).
    Check check(const TokenPair& presented, long long now);
    void revokeAll(long long userId);

    static std::string digest(const std::string& text);
    // byteCount random bytes as hexadecimal; empty when the system has no randomness to give.
    static std::string randomHex(std::size_t byteCount);

private:
    struct Found {
        long long userId;
        long long expiresAt;
    };
    // The live token with this digest.
    std::optional<Found> find(const std::string& hash, int kind, long long now);
    void trim(long long userId, int kind);

    ServiceStore& store_;
    long long accessLifetime_;
    long long refreshLifetime_;
};
