#pragma once

#include <condition_variable>
#include <mutex>

// A lock taken in the order it was asked for. std::mutex may hand itself to any waiter, so under
// load one request can be passed over again and again; here the longest wait is the queue ahead.
class TurnLock {
public:
    void lock() {
        std::unique_lock<std::mutex> guard(mutex_);
        unsigned long long mine = next_++;
        turn_.wait(guard, [&] { return serving_ == mine; });
    }
    void unlock() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            ++serving_;
        }
        turn_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    unsigned long long next_ = 0;
    unsigned long long serving_ = 0;
};
