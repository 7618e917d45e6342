#pragma once

#include <optional>
#include <string>

#include "service/ServiceExchange.h"

class ServiceStore;

// The answers the service gave to requests carrying an idempotency key, per account, so that a
// request sent again after its answer was lost on the way is answered the same and applied once.
// Only the last kKeptPerAccount answers of an account, none older than kKeptSeconds, are kept.
// Called inside the request's transaction.
class AnsweredRequests {
public:
    static constexpr long long kKeptPerAccount = 300;
    static constexpr long long kKeptSeconds = 24LL * 60 * 60;
    static constexpr std::size_t kMaxKeyLength = 64;

    explicit AnsweredRequests(ServiceStore& store) : store_(store) {}

    // Whether a key from outside can be kept: 1 to kMaxKeyLength letters, digits or '-'.
    static bool usableKey(const std::string& key);
    struct Found {
        ServiceAnswer answer;
        // Whether it answered this request: a key sent again with another request is not its retry.
        bool sameRequest;
    };
    // The answer given to the account's request with this key, if one was kept. request is the
    // request's text as it came (only its digest is kept).
    std::optional<Found> find(long long userId, const std::string& key, const std::string& request);
    // Keeps the answer, dropping the account's oldest beyond the bounds.
    void keep(long long userId, const std::string& key, const std::string& request, const ServiceAnswer& answer,
              long long now);
    void forget(long long userId);

private:
    ServiceStore& store_;
};
