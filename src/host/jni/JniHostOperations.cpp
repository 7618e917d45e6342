/*
 * Calls the Java host's methods by name from C++. Each operation passes a method name, a JNI
 * signature and a closure to one shared helper, which obtains the thread's environment, looks the
 * method up, runs the closure and clears any Java exception. Results travel back through variables
 * the closures capture, and these start out with the fallback value.
 */
#include "host/jni/JniHostOperations.h"

#include "engine/platform/Log.h"
#include "host/jni/JniEnvironment.h"
#include "host/jni/JniTransport.h"

std::shared_ptr<JniHostOperations> JniHostOperations::create(JNIEnv* env, jobject host) {
    JavaVM* vm = nullptr;
    if (!host || env->GetJavaVM(&vm) != JNI_OK) return nullptr;
    // The reference passed in is valid only during the current native call, so a global one is
    // needed to keep the object for later calls and other threads.
    jobject global = env->NewGlobalRef(host);
    if (!global) return nullptr;
    return std::shared_ptr<JniHostOperations>(new JniHostOperations(vm, global));
}

JniHostOperations::~JniHostOperations() {
    JNIEnv* env = nullptr;
    if (vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK) env->DeleteGlobalRef(host_);
}

bool JniHostOperations::call(const char* name, const char* signature,
                             const std::function<void(JNIEnv*, jmethodID)>& invoke) {
    JniEnvironment thread(vm_);
    JNIEnv* env = thread.get();
    if (!env) return false;
    jclass type = env->GetObjectClass(host_);
    jmethodID method = env->GetMethodID(type, name, signature);
    env->DeleteLocalRef(type);
    // A failed lookup leaves a Java exception pending, which must be cleared before further JNI
    // calls are made.
    if (JniEnvironment::clearException(env, name) || !method) {
        Log::warning("the Java host has no %s%s", name, signature);
        return false;
    }
    invoke(env, method);
    // An exception thrown by the Java method itself surfaces here and turns the result into false.
    return !JniEnvironment::clearException(env, name);
}

float JniHostOperations::getAppVersionFloat() {
    jfloat version = 0;
    // After an exception the value returned by CallFloatMethod is undefined, so a failed call
    // returns 0 instead of version.
    if (!call("getAppVersionFloat", "()F", [&](JNIEnv* env, jmethodID m) { version = env->CallFloatMethod(host_, m); }))
        return 0;
    return version;
}

std::string JniHostOperations::getDeviceVersionStr() {
    std::string text;
    call("getDeviceVersionStr", "()Ljava/lang/String;", [&](JNIEnv* env, jmethodID m) {
        auto value = static_cast<jstring>(env->CallObjectMethod(host_, m));
        // The exception is left pending for call() to report and clear; the text stays empty.
        if (env->ExceptionCheck() || !value) return;
        text = JniTransport::fromJava(env, value);
        env->DeleteLocalRef(value);
    });
    return text;
}

bool JniHostOperations::isPushAllowed() {
    jboolean allowed = JNI_FALSE;
    if (!call("isPushAllowed", "()Z", [&](JNIEnv* env, jmethodID m) { allowed = env->CallBooleanMethod(host_, m); }))
        return false;
    return allowed == JNI_TRUE;
}

void JniHostOperations::registerPushDevice() {
    call("registerPushDevice", "()V", [&](JNIEnv* env, jmethodID m) { env->CallVoidMethod(host_, m); });
}

void JniHostOperations::unRegisterPushDevice() {
    call("unRegisterPushDevice", "()V", [&](JNIEnv* env, jmethodID m) { env->CallVoidMethod(host_, m); });
}

void JniHostOperations::setKeyboardVisible(bool visible) {
    call("setKeyboardVisible", "(Z)V", [&](JNIEnv* env, jmethodID m) {
        env->CallVoidMethod(host_, m, static_cast<jboolean>(visible ? JNI_TRUE : JNI_FALSE));
    });
}

bool JniHostOperations::openUrl(const std::string& address) {
    return call("openUrl", "(Ljava/lang/String;)V", [&](JNIEnv* env, jmethodID m) {
        jstring text = JniTransport::toJava(env, address);
        if (!text) return;
        env->CallVoidMethod(host_, m, text);
        env->DeleteLocalRef(text);
    });
}

bool JniHostOperations::autoplayTouch(int action, int id, float x, float y, long long timeNanos) {
    return call("autoplayTouch", "(IIFFJ)V", [&](JNIEnv* env, jmethodID m) {
        // CallVoidMethod is variadic and converts nothing to the Java parameter types, so the
        // casts must match the signature in order: two ints, two floats, one long.
        env->CallVoidMethod(host_, m, static_cast<jint>(action), static_cast<jint>(id), static_cast<jfloat>(x),
                            static_cast<jfloat>(y), static_cast<jlong>(timeNanos));
    });
}
