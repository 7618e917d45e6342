#pragma once

#include <memory>
#include <string>

// What the game asks of its host besides the service requests: the application's version, a
// text describing the device, push registration, and opening a web address outside the game.
// The host hands the push device token back through HostAnswerRouter::deliverDeviceToken.
class HostOperations {
public:
    virtual ~HostOperations() = default;

    // The installed host; until one is installed, a stand-in that answers "no" and logs.
    static HostOperations& getInstance();
    // Installs the host (null: the stand-in) and returns the previous one.
    static std::shared_ptr<HostOperations> install(std::shared_ptr<HostOperations> host);

    // The application's version as a decimal fraction (1.5 for "1.5.0").
    virtual float getAppVersionFloat() = 0;
    virtual std::string getDeviceVersionStr() = 0;
    virtual bool isPushAllowed() = 0;
    virtual void registerPushDevice() = 0;
    virtual void unRegisterPushDevice() = 0;
    // Opens a web page (for example the mail form) outside the game; false when refused.
    virtual bool openUrl(const std::string& address) = 0;
    // Shows or hides the phone's keyboard for the edit box being edited; a desktop window types
    // into its text input without one.
    virtual void setKeyboardVisible(bool visible) { (void)visible; }
    // Puts a text on the system clipboard (a friend code, to paste into a chat); false when the
    // host has none.
    virtual bool copyText(const std::string& text) {
        (void)text;
        return false;
    }

    // Shows a kept game's replay (a replay file) to the player, the game staying where it is;
    // false where the host cannot.
    virtual bool playReplay(const std::string& file) {
        (void)file;
        return false;
    }

    // "1.5.0" -> 1.5: the major and minor parts of a version text.
    static float versionFloat(const std::string& version);
};
