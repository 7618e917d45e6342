// The native functions the Java host calls.
#include <jni.h>

#include "bridge/KakaoNativeExtension.h"
#include "engine/director/Director.h"
#include "engine/platform/Log.h"
#include "host/HostAnswerRouter.h"
#include "host/jni/JniHostOperations.h"
#include "host/jni/JniTransport.h"

extern "C" {

// The host object announces itself; requests and host operations go to it from now on.
JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_initJNIBridge(JNIEnv* env, jobject host) {
    Log::info("initJNIBridge");
    auto transport = JniTransport::create(env, host);
    if (!transport) return;
    KakaoNativeExtension::getInstance().setTransport(transport);
    if (auto operations = JniHostOperations::create(env, host)) HostOperations::install(operations);
    // An edit box being edited opens the phone's keyboard through the host.
    Director::getInstance().getTextInputDispatcher().setKeyboardHandler(
        [](bool open, Rect) { HostOperations::getInstance().setKeyboardVisible(open); });
}

// An answer: (ignored, target name, answer text). Handled on the main thread.
JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_sendMessageBridge(JNIEnv* env, jobject, jobject, jstring target,
                                                                  jstring text) {
    HostAnswerRouter::deliver(JniTransport::fromJava(env, target), JniTransport::fromJava(env, text));
}

// The push-notification device token, once the host has registered the device.
JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_sendDeviceTokenBridge(JNIEnv* env, jobject, jstring token) {
    HostAnswerRouter::deliverDeviceToken(JniTransport::fromJava(env, token));
}

} // extern "C"
