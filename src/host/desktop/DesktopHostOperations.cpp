/*
 * Serves the game's desktop requests from the user defaults, SDL and child processes. The push
 * switch and the device token are stored in the defaults, and registering passes the token on
 * through HostAnswerRouter. Opening a page and showing a replay both check their text first and
 * then pass an argument vector to launcher_. A true result from either means that the launcher
 * reported a start, not that the page or the replay was seen.
 */
#include "host/desktop/DesktopHostOperations.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/platform/UserDefault.h"
#include "host/HostAnswerRouter.h"

extern char** environ;

namespace {

constexpr const char* kPushAllowedKey = "push_allowed";
constexpr const char* kDeviceTokenKey = "desktop_device_token";

// 32 hexadecimal digits from the system's random source.
std::string newDeviceToken() {
    // 16 bytes give the 32 digits. A short read can leave the array partly filled, so the fallback
    // writes all 16 again, keeping the low 8 bits of each number drawn.
    unsigned char bytes[16] = {};
    std::ifstream random("/dev/urandom", std::ios::binary);
    if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
        std::random_device fallback;
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(fallback());
    }
    std::string hex;
    // Two digits and the closing zero. %02x keeps a leading zero, so byte 10 becomes "0a" and the
    // length stays 32.
    char digits[3];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        hex += digits;
    }
    return hex;
}

std::string lowercasePrefix(const std::string& text, std::size_t length) {
    std::string prefix = text.substr(0, length);
    // std::tolower is undefined for most negative values, which a plain char can hold for bytes
    // above 0x7f, hence the unsigned char.
    std::transform(prefix.begin(), prefix.end(), prefix.begin(), [](unsigned char c) { return std::tolower(c); });
    return prefix;
}

// The text with control characters shown as '?', so a refused address cannot forge log lines.
std::string printable(std::string text) {
    std::replace_if(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }, '?');
    return text;
}

} // namespace

DesktopHostOperations::DesktopHostOperations(Launcher launcher) : launcher_(std::move(launcher)) {}

float DesktopHostOperations::getAppVersionFloat() { return versionFloat(ZUMBLO_VERSION); }

std::string DesktopHostOperations::getDeviceVersionStr() {
    utsname system{};
    if (uname(&system) != 0) return "Linux desktop";
    return std::string(system.sysname) + " " + system.release + " " + system.machine;
}

bool DesktopHostOperations::isPushAllowed() { return UserDefault::getInstance().getBoolForKey(kPushAllowedKey, true); }

std::string DesktopHostOperations::deviceToken() {
    UserDefault& defaults = UserDefault::getInstance();
    std::string token = defaults.getStringForKey(kDeviceTokenKey);
    // A new token is only set here, not flushed; registerPushDevice() flushes after calling this.
    if (token.empty()) {
        token = newDeviceToken();
        defaults.setStringForKey(kDeviceTokenKey, token);
    }
    return token;
}

void DesktopHostOperations::registerPushDevice() {
    UserDefault& defaults = UserDefault::getInstance();
    defaults.setBoolForKey(kPushAllowedKey, true);
    std::string token = deviceToken();
    // One flush covers both the switch and a token just made, and it comes before the receiver can
    // see the token.
    defaults.flush();
    HostAnswerRouter::deliverDeviceToken(token);
}

void DesktopHostOperations::unRegisterPushDevice() {
    UserDefault& defaults = UserDefault::getInstance();
    defaults.setBoolForKey(kPushAllowedKey, false);
    defaults.flush();
}

bool DesktopHostOperations::isWebAddress(const std::string& address) {
    bool web = lowercasePrefix(address, 7) == "http://" || lowercasePrefix(address, 8) == "https://";
    bool plain = std::none_of(address.begin(), address.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    return web && plain;
}

bool DesktopHostOperations::openUrl(const std::string& address) {
    if (!isWebAddress(address)) {
        Log::warning("refused to open \"%s\": only http and https addresses are opened",
                     printable(address).c_str());
        return false;
    }
    Log::info("opening %s in the browser", address.c_str());
    if (launcher_ && launcher_({"xdg-open", address})) return true;
    Log::warning("could not start xdg-open to show %s", address.c_str());
    return false;
}

bool DesktopHostOperations::spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    // posix_spawnp takes pointers to writable characters, so the arguments are copied. The
    // pointers refer into args, which must stay unchanged until the call, and a null pointer ends
    // the list.
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_t pid = 0;
    // The call returns an error number rather than -1, so any nonzero value is a failure.
    if (posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) return false;
    // The opener hands the page to the browser and ends; nobody waits for it but this thread.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

bool DesktopHostOperations::playReplay(const std::string& file) {
    std::error_code error;
    const bool plain = std::none_of(file.begin(), file.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    // With the error argument, is_regular_file reports a missing path as false instead of
    // throwing; a directory is refused too.
    if (file.empty() || !plain || !std::filesystem::is_regular_file(file, error)) {
        Log::warning("no replay to show at \"%s\"", printable(file).c_str());
        return false;
    }
    // The link names the running executable, whatever argv[0] or the working directory was at the
    // start.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        Log::warning("cannot find this program to show the replay in (%s)", error.message().c_str());
        return false;
    }
    const std::string watching = FileUtils::getInstance().getWritablePath() + "replays/watching";
    if (!FileUtils::createDirectory(watching)) {
        Log::warning("cannot make %s to show the replay from", watching.c_str());
        return false;
    }
    Log::info("showing the replay %s", file.c_str());
    if (launcher_ && launcher_({self.string(), "--replay", file, "--data-dir", watching})) return true;
    Log::warning("could not start %s to show the replay", self.c_str());
    return false;
}

bool DesktopHostOperations::copyText(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}
