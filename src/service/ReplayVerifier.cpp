#include "service/ReplayVerifier.h"

#include <chrono>

#include "engine/platform/Log.h"
#include "service/EconomyLedger.h"
#include "service/LocalGameService.h"

namespace {

// Without a wake-up the worker looks this often (replays left by a restart or another instance).
constexpr auto kLookEvery = std::chrono::seconds(1);

} // namespace

void ReplayVerifier::setCheck(Check check) {
    std::lock_guard<std::mutex> lock(checking_);
    check_ = std::move(check);
}

void ReplayVerifier::start() {
    if (worker_.joinable()) return;
    stopping_ = false;
    worker_ = std::thread([this] { run(); });
}

void ReplayVerifier::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wakeUp_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void ReplayVerifier::wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    wakeUp_.notify_all();
}

void ReplayVerifier::run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wakeUp_.wait_for(lock, kLookEvery, [this] { return woken_ || stopping_; });
            if (stopping_) return;
            woken_ = false;
        }
        checkWaiting();
    }
}

int ReplayVerifier::checkWaiting() {
    std::lock_guard<std::mutex> lock(checking_);
    int settled = 0;
    for (;;) {
        std::vector<GameTickets::Pending> batch;
        if (!service_.runInTransaction([&](ServiceStore& store, long long now) {
                EconomyLedger ledger(store);
                batch = GameTickets(store, ledger, service_.settings()).pending(kBatch, now);
            }))
            return settled;
        if (batch.empty()) return settled;
        int settledNow = 0;
        for (const GameTickets::Pending& waiting : batch) {
            {
                std::lock_guard<std::mutex> stopLock(mutex_);
                if (stopping_) return settled;
            }
            // Outside any transaction: the check takes its time, the store does not wait for it.
            if (!check_) return settled;
            GameTickets::Replayed replayed = check_(waiting.replay);
            // The checker itself failed (not the replay): the replay waits for a later look.
            if (replayed.unchecked) continue;
            bool done = false;
            service_.runInTransaction([&](ServiceStore& store, long long now) {
                EconomyLedger ledger(store);
                done = GameTickets(store, ledger, service_.settings()).settle(waiting.ticket, replayed, now);
            });
            if (done) ++settledNow;
        }
        settled += settledNow;
        // Nothing could be settled (the store fails, or the checker does): look again later.
        if (settledNow == 0) return settled;
    }
}
