/*
 * Creates, checks and renews pairs of random tokens, storing a digest of each in the tokens table.
 * A presented token is hashed and looked up by that digest; a valid refresh token leads to a new
 * pair whose rows name the used one as predecessor, and the first use of that pair deletes it.
 * Times are seconds passed in by the caller. Issuing and checking take several statements, and no
 * transaction is opened here.
 */
#include "service/AccountTokens.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <optional>
#include <vector>

#include "service/ServiceStore.h"

namespace {

// These values are stored in the kind column, so changing them would make existing rows mean
// something else.
constexpr int kAccess = 0;
constexpr int kRefresh = 1;

std::string hex(const unsigned char* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string randomToken() {
    std::string token = AccountTokens::randomHex(32);
    // Thrown rather than returned empty, because empty tokens would all share one digest. A good
    // token is 64 digits long.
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
    // No salt is mixed in: rows are found by digest, so equal text must give an equal digest.
    if (EVP_Digest(text.data(), text.size(), out, &size, EVP_sha256(), nullptr) != 1)
        throw StoreError("SHA-256 failed");
    return hex(out, size);
}

TokenPair AccountTokens::issue(long long userId, long long now, const std::string& predecessor) {
    // Clears expired tokens of all accounts, not just this one. A token expiring exactly now
    // stays, which agrees with the >= in find().
    store_.execute("DELETE FROM tokens WHERE expires_at < ?", {now});
    TokenPair pair{randomToken(), randomToken()};
    const char* insert = "INSERT INTO tokens (hash, user_id, kind, expires_at, predecessor) VALUES (?, ?, ?, ?, ?)";
    // Both rows carry the predecessor, so using either token of the pair retires the old one.
    store_.execute(insert,
                   {digest(pair.access), userId, static_cast<long long>(kAccess), now + accessLifetime_, predecessor});
    store_.execute(insert,
                   {digest(pair.refresh), userId, static_cast<long long>(kRefresh), now + refreshLifetime_, predecessor});
    trim(userId, kAccess);
    trim(userId, kRefresh);
    return pair;
}

void AccountTokens::trim(long long userId, int kind) {
    // Keeps the eight tokens of this kind that expire last; the hash settles ties. Used refresh
    // tokens, cut to the grace period, tend to go first.
    store_.execute("DELETE FROM tokens WHERE user_id = ? AND kind = ? AND hash NOT IN (SELECT hash FROM tokens"
                   " WHERE user_id = ? AND kind = ? ORDER BY expires_at DESC, hash LIMIT ?)",
                   {userId, static_cast<long long>(kind), userId, static_cast<long long>(kind), kPairsPerAccount});
}

std::optional<AccountTokens::Found> AccountTokens::find(const std::string& hash, int kind, long long now) {
    std::vector<StoreRow> rows = store_.query(
        "SELECT user_id, expires_at, predecessor FROM tokens WHERE hash = ? AND kind = ? AND expires_at >= ?",
        {hash, static_cast<long long>(kind), now});
    if (rows.empty()) return std::nullopt;
    Found found{rows[0].integer(0), rows[0].integer(1)};
    // The first use of a renewed pair shows its answer arrived: the token it replaced goes.
    if (std::string replaced = rows[0].text(2); !replaced.empty()) {
        store_.execute("DELETE FROM tokens WHERE hash = ? AND user_id = ?", {replaced, found.userId});
        // Clears the mark on every row naming that token, including pairs issued by repeated
        // renewals, so later lookups need no writes.
        store_.execute("UPDATE tokens SET predecessor = '' WHERE user_id = ? AND predecessor = ?",
                       {found.userId, replaced});
    }
    return found;
}

AccountTokens::Check AccountTokens::check(const TokenPair& presented, long long now) {
    Check result;
    if (!presented.access.empty()) {
        // An unknown or expired access token is not final: the refresh token is tried next.
        if (std::optional<Found> access = find(digest(presented.access), kAccess, now)) {
            result.userId = access->userId;
            return result;
        }
    }
    if (presented.refresh.empty()) return result;
    std::string used = digest(presented.refresh);
    std::optional<Found> refresh = find(used, kRefresh, now);
    if (!refresh) return result;
    result.userId = refresh->userId;
    // Kept a short while, not deleted: until the new pair is used, the player may hold only this.
    if (refresh->expiresAt > now + kRenewalGraceSeconds)
        store_.execute("UPDATE tokens SET expires_at = ? WHERE hash = ?", {now + kRenewalGraceSeconds, used});
    result.renewed = issue(result.userId, now, used);
    return result;
}

void AccountTokens::revokeAll(long long userId) { store_.execute("DELETE FROM tokens WHERE user_id = ?", {userId}); }
