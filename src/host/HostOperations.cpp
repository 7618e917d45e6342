/*
 * One shared pointer holds the current host for the whole process. It starts with a built-in host
 * and gets a new one when null is installed, so getInstance can dereference it without a check.
 */
#include "host/HostOperations.h"

#include <cstdlib>

#include "engine/platform/Log.h"

namespace {

// Without a host: no push, no pages, the program's own version.
class NoHostOperations : public HostOperations {
public:
    float getAppVersionFloat() override { return versionFloat(ZUMBLO_VERSION); }
    std::string getDeviceVersionStr() override { return "unknown"; }
    bool isPushAllowed() override { return false; }
    void registerPushDevice() override { Log::info("no host: push registration skipped"); }
    void unRegisterPushDevice() override { Log::info("no host: push unregistration skipped"); }
    bool openUrl(const std::string&) override {
        Log::warning("no host to open a web address with");
        return false;
    }
};

std::shared_ptr<HostOperations>& installed() {
    static std::shared_ptr<HostOperations> host = std::make_shared<NoHostOperations>();
    return host;
}

} // namespace

HostOperations& HostOperations::getInstance() { return *installed(); }

// The previous host is moved out to the caller, who can install it again later. A reference taken
// earlier from getInstance stays valid only while somebody still owns that host.
std::shared_ptr<HostOperations> HostOperations::install(std::shared_ptr<HostOperations> host) {
    std::shared_ptr<HostOperations> previous = std::move(installed());
    installed() = host ? std::move(host) : std::make_shared<NoHostOperations>();
    return previous;
}

// Text that does not start with a number gives 0.
float HostOperations::versionFloat(const std::string& version) {
    // strtof reads "1.5" of "1.5.0" and stops at the second dot.
    return std::strtof(version.c_str(), nullptr);
}
