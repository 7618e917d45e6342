#pragma once

#include <cstddef>
#include <string>

class ServiceStore;

struct TokenPair {
    std::string access;
    std::string refresh;
    bool empty() const { return access.empty(); }
};

// The access and refresh tokens of the accounts. Only their SHA-256 digests are stored, so the
// database file gives no one a way in.
class AccountTokens {
public:
    AccountTokens(ServiceStore& store, long long accessLifetime, long long refreshLifetime)
        : store_(store), accessLifetime_(accessLifetime), refreshLifetime_(refreshLifetime) {}

    struct Check {
        long long userId = 0;  // 0: no account
        TokenPair renewed;     // new tokens when an expired access token was refreshed
    };

    TokenPair issue(long long userId, long long now);
    // The account a request's tokens open: a live access token, or else a live refresh token
    // (used up: a new pair replaces it).
    Check check(const TokenPair& presented, long long now);
    void revokeAll(long long userId);

    static std::string digest(const std::string& text);
    // byteCount random bytes as hexadecimal; empty when the system has no randomness to give.
    static std::string randomHex(std::size_t byteCount);

private:
    long long ownerOf(const std::string& token, int kind, long long now);

    ServiceStore& store_;
    long long accessLifetime_;
    long long refreshLifetime_;
};
