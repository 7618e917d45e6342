#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ServiceWorkload.h"

// Clients on keep-alive connections, each sending the service's request mix one request at a
// time, a bounded number each, all at once: the requests per second of the whole run and the
// latencies of its requests. Each client logs in first, untimed.
class ConnectionLoad {
public:
    struct Figures {
        long long count = 0;  // requests timed
        double perSecond = 0;
        double p50Milliseconds = 0;
        double p99Milliseconds = 0;
        long long failures = 0;
        // The answer of the first request that failed (empty: none did).
        std::string firstFailure;
    };
    // How one client (0 .. connections - 1) reaches the server: a fresh exchange of its own.
    using ClientFactory = std::function<ServiceWorkload::Exchange(int client)>;

    static Figures run(const ClientFactory& makeClient, int connections, int requestsPerConnection);
};
