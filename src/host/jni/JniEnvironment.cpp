/*
 * Borrows the thread's JNIEnv, attaching only when GetEnv reports the thread detached; the
 * destructor undoes just that attach, so a thread Java owns, or one attached further up the stack,
 * stays attached.
 */
#include "host/jni/JniEnvironment.h"

#include "engine/platform/Log.h"

JniEnvironment::JniEnvironment(JavaVM* vm) : vm_(vm) {
    jint state = vm_->GetEnv(reinterpret_cast<void**>(&env_), JNI_VERSION_1_6);
    if (state == JNI_EDETACHED) {
        attached_ = vm_->AttachCurrentThread(reinterpret_cast<void**>(&env_), nullptr) == JNI_OK;
        if (!attached_) env_ = nullptr;
    } else if (state != JNI_OK) {
        env_ = nullptr;
    }
    if (!env_) Log::error("this thread cannot reach the Java host");
}

JniEnvironment::~JniEnvironment() {
    if (attached_) vm_->DetachCurrentThread();
}

bool JniEnvironment::clearException(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return false;
    // Describing and clearing are among the few JNI calls allowed while an exception is pending.
    env->ExceptionDescribe();
    env->ExceptionClear();
    Log::error("Java host failed: %s", what);
    return true;
}
