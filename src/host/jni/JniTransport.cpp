/*
 * Hands each request text to one Java method that create() looks up once and send() reuses,
 * attaching the calling thread for the call when needed. The static string conversions go through
 * UTF-16 in both directions and serve the other JNI code too.
 */
#include "host/jni/JniTransport.h"

#include "engine/platform/Log.h"
#include "host/TextEncoding.h"
#include "host/jni/JniEnvironment.h"

namespace {

constexpr const char* kMethodName = "kakaoVelmorExtension";
constexpr const char* kMethodSignature = "(Ljava/lang/String;)V";

} // namespace

std::shared_ptr<JniTransport> JniTransport::create(JNIEnv* env, jobject host) {
    JavaVM* vm = nullptr;
    if (!host || env->GetJavaVM(&vm) != JNI_OK) {
        Log::error("no Java host object to send requests to");
        return nullptr;
    }
    jclass type = env->GetObjectClass(host);
    jmethodID method = env->GetMethodID(type, kMethodName, kMethodSignature);
    env->DeleteLocalRef(type);
    if (JniEnvironment::clearException(env, "the host has no kakaoVelmorExtension(String)") || !method) return nullptr;
    // The method ID stays valid while the host's class is loaded, and this reference keeps the
    // object, and so its class, alive.
    jobject global = env->NewGlobalRef(host);
    if (!global) return nullptr;
    return std::shared_ptr<JniTransport>(new JniTransport(vm, global, method));
}

JniTransport::~JniTransport() {
    // Only from a thread the VM knows; at process exit the reference may simply go with the VM.
    JNIEnv* env = nullptr;
    if (vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK) env->DeleteGlobalRef(host_);
}

void JniTransport::send(const std::string& requestText) {
    JniEnvironment thread(vm_);
    JNIEnv* env = thread.get();
    if (!env) return;
    jstring text = toJava(env, requestText);
    if (!text) {
        JniEnvironment::clearException(env, "could not make the request text");
        return;
    }
    env->CallVoidMethod(host_, method_, text);
    JniEnvironment::clearException(env, "kakaoVelmorExtension");
    // On a thread that came from Java, local references last until it returns there, so repeated
    // sends would pile them up.
    env->DeleteLocalRef(text);
}

jstring JniTransport::toJava(JNIEnv* env, const std::string& text) {
    std::u16string units = TextEncoding::utf8ToUtf16(text);
    // NewString takes UTF-16 and an explicit length, so zero characters and surrogate pairs
    // survive; an emoji outside the basic plane counts as two units.
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

std::string JniTransport::fromJava(JNIEnv* env, jstring text) {
    if (!text) return {};
    jsize length = env->GetStringLength(text);
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    // Copies into our own buffer, so there is nothing to release afterwards.
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    return TextEncoding::utf16ToUtf8(units);
}
