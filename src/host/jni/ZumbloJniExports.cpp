// The native functions the Java host calls.
#include <jni.h>

#include "bridge/KakaoNativeExtension.h"
#include "engine/platform/Log.h"
#include "host/HostAnswerRouter.h"
#include "host/jni/JniTransport.h"

extern "C" {

// The host object announces itself; requests go to it from now on.
JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_initJNIBridge(JNIEnv* env, jobject host) {
    Log::info("initJNIBridge");
    if (auto transport = JniTransport::create(env, host)) KakaoNativeExtension::getInstance().setTransport(transport);
}

// An answer: (ignored, target name, answer text). Handled on the main thread.
JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_sendMessageBridge(JNIEnv* env, jobject, jobject, jstring target,
                                                                  jstring text) {
    HostAnswerRouter::deliver(JniTransport::fromJava(env, target), JniTransport::fromJava(env, text));
}

} // extern "C"
