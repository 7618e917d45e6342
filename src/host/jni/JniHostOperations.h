#pragma once

#include <jni.h>

#include <functional>
#include <memory>
#include <string>

#include "host/HostOperations.h"

// The host operations on the Java host object: each is an instance method of it, looked up per
// call, so a host that lacks one only logs and gets the safe answer (no push, version 0, an
// empty device text, a refused address):
//   boolean isPushAllowed()            void registerPushDevice()       void unRegisterPushDevice()
//   float getAppVersionFloat()         String getDeviceVersionStr()    void openUrl(String)
//   void setKeyboardVisible(boolean)
//   void autoplayTouch(int action, int id, float x, float y, long timeNanos)   (a bot's finger)
// The object is held by a global reference for as long as this lives.
class JniHostOperations : public HostOperations {
public:
    static std::shared_ptr<JniHostOperations> create(JNIEnv* env, jobject host);
    ~JniHostOperations() override;
    JniHostOperations(const JniHostOperations&) = delete;
    JniHostOperations& operator=(const JniHostOperations&) = delete;

    float getAppVersionFloat() override;
    std::string getDeviceVersionStr() override;
    bool isPushAllowed() override;
    void registerPushDevice() override;
    void unRegisterPushDevice() override;
    bool openUrl(const std::string& address) override;
    void setKeyboardVisible(bool visible) override;
    // Hands a touch of the game's own bot to the host, which feeds it back like a finger's;
    // false when the host takes none.
    bool autoplayTouch(int action, int id, float x, float y, long long timeNanos);

private:
    JniHostOperations(JavaVM* vm, jobject host) : vm_(vm), host_(host) {}
    // Looks the method up and runs `invoke` with it; false when the host cannot be reached or
    // lacks the method, or the call threw.
    bool call(const char* name, const char* signature, const std::function<void(JNIEnv*, jmethodID)>& invoke);

    JavaVM* vm_;
    jobject host_;
};
