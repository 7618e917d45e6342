#pragma once

#include <jni.h>

// The calling thread's JNI environment. A thread the VM does not know yet is attached for the
// call and detached again, so no thread ends while still attached.
class JniEnvironment {
public:
    explicit JniEnvironment(JavaVM* vm);
    ~JniEnvironment();
    JniEnvironment(const JniEnvironment&) = delete;
    JniEnvironment& operator=(const JniEnvironment&) = delete;

    // Null (and a log line) when the thread cannot reach the VM.
    JNIEnv* get() const { return env_; }

    // A Java exception must not stay pending in native code: reports and drops it. True when
    // there was one.
    static bool clearException(JNIEnv* env, const char* what);

private:
    JavaVM* vm_;
    JNIEnv* env_ = nullptr;
    bool attached_ = false;
};
