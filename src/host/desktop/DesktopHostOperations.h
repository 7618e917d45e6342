#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/HostOperations.h"

// The host operations on a Linux desktop. Web addresses open in the desktop's browser through
// xdg-open, started with an argument vector (never a shell); only http and https addresses are
// opened, anything else is refused and logged. Push notifications have no desktop service: the
// switch is kept in the user defaults ("push_allowed", on unless turned off) and registering
// hands over this installation's own device token ("desktop_device_token", made once).
class DesktopHostOperations : public HostOperations {
public:
    // Starts a program with the arguments (argv[0] is looked up on PATH); false when it could not.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

    explicit DesktopHostOperations(Launcher launcher = spawnDetached);

    float getAppVersionFloat() override;
    std::string getDeviceVersionStr() override;
    bool isPushAllowed() override;
    void registerPushDevice() override;
    void unRegisterPushDevice() override;
    bool openUrl(const std::string& address) override;
    // The window's clipboard (SDL); false without a window.
    bool copyText(const std::string& text) override;
    // This program again in a window of its own (`--replay FILE`), with a writable directory of
    // its own (replays/watching/), so that the watched game's results and settings never reach
    // the player's; the game goes on meanwhile.
    bool playReplay(const std::string& file) override;

    // Whether the address is one the browser may be given: http(s), no control characters.
    static bool isWebAddress(const std::string& address);
    // posix_spawnp with the program's environment; the child is reaped in the background.
    static bool spawnDetached(const std::vector<std::string>& argv);

private:
    std::string deviceToken();

    Launcher launcher_;
};
