/*
 * Counts logins per client address in one-second windows, each starting at the first login after
 * the address's previous window ended.
 */
#include "server/LoginLimit.h"

namespace {

constexpr std::chrono::seconds kWindow{1};
constexpr std::size_t kPruneAbove = 4096;

} // namespace

bool LoginLimit::allow(const std::string& address, Clock::time_point now) {
    if (perSecond_ <= 0) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    if (windows_.size() > kPruneAbove)
        std::erase_if(windows_, [now](const auto& entry) { return now - entry.second.start >= kWindow; });
    Window& window = windows_[address];
    // A new entry has count 0, so its window starts here.
    if (window.count == 0 || now - window.start >= kWindow) window = {now, 0};
    return ++window.count <= perSecond_;
}
