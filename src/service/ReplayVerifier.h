#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "service/GameTickets.h"

class LocalGameService;

// Checks the replays waiting in the store (GameTickets), one at a time on a worker thread of its
// own, a few taken from the store at once: a result waits as unverified until its replay has been
// played again, then counts or is refused. The waiting replays live in the store, so a restart
// or another instance on the same database takes them up.
class ReplayVerifier {
public:
    using Check = std::function<GameTickets::Replayed(const std::string& replay)>;
    // Replays taken from the store at once.
    static constexpr std::size_t kBatch = 8;

    ReplayVerifier(LocalGameService& service, Check check) : service_(service), check_(std::move(check)) {}
    ~ReplayVerifier() { stop(); }
    ReplayVerifier(const ReplayVerifier&) = delete;
    ReplayVerifier& operator=(const ReplayVerifier&) = delete;

    void setCheck(Check check);
    // The worker looks now and then, and at once after wake().
    void start();
    void stop();
    // A replay arrived.
    void wake();
    // Checks every waiting replay on the calling thread; how many were settled.
    int checkWaiting();

private:
    void run();

    LocalGameService& service_;
    Check check_;
    std::mutex checking_;  // one check pass at a time (the worker's or a caller's)
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool woken_ = false;
    bool stopping_ = false;
    std::thread worker_;
};
