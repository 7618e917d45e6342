/*
 * Issues, checks and revokes random tokens, which the tokens table knows only by digest. issue()
 * stores the pair's two digests with their expiry, and check() digests what is presented and looks
 * it up again. A refresh token is spent when it opens an account: its row goes and issue() makes
 * the next pair.
 */
#include "service/AccountTokens.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

#include "service/ServiceStore.h"

namespace {

constexpr int kAccess = 0;
constexpr int kRefresh = 1;

std::string hex(const unsigned char* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: the byte 0xA7 becomes "a7".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string randomToken() {
    std::string token = AccountTokens::randomHex(32);
    // randomHex() reports failure as an empty text; throwing here keeps an empty token from being
    // issued.
    if (token.empty()) throw StoreError("no random bytes for a token");
    return token;
}

} // namespace

std::string AccountTokens::randomHex(std::size_t byteCount) {
    std::vector<unsigned char> bytes(byteCount);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return {};
    return hex(bytes.data(), bytes.size());
}

std::string AccountTokens::digest(const std::string& text) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), out, &size, EVP_sha256(), nullptr) != 1)
        throw StoreError("SHA-256 failed");
    return hex(out, size);
}

TokenPair AccountTokens::issue(long long userId, long long now) {
    // Clears expired tokens of all accounts, not just this one.
    store_.execute("DELETE FROM tokens WHERE expires_at < ?", {now});
    TokenPair pair{randomToken(), randomToken()};
    const char* insert = "INSERT INTO tokens (hash, user_id, kind, expires_at) VALUES (?, ?, ?, ?)";
    store_.execute(insert, {digest(pair.access), userId, static_cast<long long>(kAccess), now + accessLifetime_});
    store_.execute(insert, {digest(pair.refresh), userId, static_cast<long long>(kRefresh), now + refreshLifetime_});
    return pair;
}

long long AccountTokens::ownerOf(const std::string& token, int kind, long long now) {
    // Lets check() be called with either half of the pair missing.
    if (token.empty()) return 0;
    // A token still counts in the second it expires, matching the "<" in issue(). No matching row
    // gives 0.
    return store_.queryInteger("SELECT user_id FROM tokens WHERE hash = ? AND kind = ? AND expires_at >= ?",
                               {digest(token), static_cast<long long>(kind), now});
}

AccountTokens::Check AccountTokens::check(const TokenPair& presented, long long now) {
    Check result;
    if (long long user = ownerOf(presented.access, kAccess, now)) {
        result.userId = user;
        return result;
    }
    long long refreshOwner = ownerOf(presented.refresh, kRefresh, now);
    if (refreshOwner == 0) return result;
    // Deleted before the new pair is issued, so the same refresh token cannot open the account
    // twice.
    store_.execute("DELETE FROM tokens WHERE hash = ?", {digest(presented.refresh)});
    result.userId = refreshOwner;
    result.renewed = issue(refreshOwner, now);
    return result;
}

void AccountTokens::revokeAll(long long userId) { store_.execute("DELETE FROM tokens WHERE user_id = ?", {userId}); }
