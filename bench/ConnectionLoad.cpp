/*
 * Measures a server under several clients at once, one thread and one ServiceWorkload for each.
 * Every thread logs in and waits at a latch, so the clock starts with all of them ready; then each
 * sends its requests back to back. Latencies go into a vector per thread and are merged and sorted
 * after the joins, while failures share an atomic count and a mutex-guarded first answer.
 */
#include "ConnectionLoad.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

ConnectionLoad::Figures ConnectionLoad::run(const ClientFactory& makeClient, int connections, int requestsPerConnection) {
    using Clock = std::chrono::steady_clock;
    // Sized before the threads start, so each writes its own element without a lock.
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(connections));
    std::atomic<long long> failures{0};
    std::mutex failureMutex;
    std::string firstFailure;
    auto failed = [&](const ServiceWorkload& client) {
        ++failures;
        std::lock_guard<std::mutex> lock(failureMutex);
        if (!firstFailure.empty()) return;
        for (const ServiceAnswer& answer : client.lastReply()) firstFailure += answer.text;
        if (firstFailure.empty()) firstFailure = "(no answer)";
    };
    // One more than the clients, for this thread, which waits on it too.
    std::latch ready(connections + 1);
    std::latch go(1);
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&, c] {
            // makeClient runs on the client's own thread, so the factory must bear concurrent
            // calls.
            ServiceWorkload client(makeClient(c), "load-" + std::to_string(c) + "-" + std::to_string(Clock::now().time_since_epoch().count()));
            bool in = client.login();
            if (!in) failed(client);
            // Counted down after a failed login too, or the run would wait forever; such a client
            // then sends nothing.
            ready.count_down();
            go.wait();
            auto& own = latencies[static_cast<std::size_t>(c)];
            own.reserve(static_cast<std::size_t>(requestsPerConnection));
            for (int i = 0; in && i < requestsPerConnection; ++i) {
                auto started = Clock::now();
                if (!client.sendNext()) failed(client);
                // Failed requests are timed as well and stay in the count.
                own.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
            }
        });
    }
    ready.arrive_and_wait();
    auto started = Clock::now();
    go.count_down();
    for (std::thread& thread : threads) thread.join();
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();

    std::vector<double> all;
    for (const auto& own : latencies) all.insert(all.end(), own.begin(), own.end());
    std::sort(all.begin(), all.end());
    auto percentile = [&](double p) {
        // The index is p times the size, rounded down and capped at the last: of 10 samples, 0.50
        // picks index 5 and 0.99 picks index 9, the slowest.
        return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(p * static_cast<double>(all.size())))];
    };
    Figures figures;
    figures.count = static_cast<long long>(all.size());
    figures.perSecond = seconds > 0 ? static_cast<double>(all.size()) / seconds : 0;
    figures.p50Milliseconds = percentile(0.50);
    figures.p99Milliseconds = percentile(0.99);
    figures.failures = failures;
    figures.firstFailure = firstFailure;
    return figures;
}
