#pragma once

#include <jni.h>

#include <memory>
#include <string>

#include "host/HostTransport.h"

// Requests to the Java host: each text is passed once to the host object's instance method
// kakaoVelmorExtension(String). The object is held by a global reference for as long as the
// transport lives.
class JniTransport : public HostTransport {
public:
    // Null (and a log line) when the object has no such method.
    static std::shared_ptr<JniTransport> create(JNIEnv* env, jobject host);
    ~JniTransport() override;
    JniTransport(const JniTransport&) = delete;
    JniTransport& operator=(const JniTransport&) = delete;

    void send(const std::string& requestText) override;

    // Java strings and our UTF-8 texts (real UTF-8, not the JVM's modified form).
    static jstring toJava(JNIEnv* env, const std::string& text);
    static std::string fromJava(JNIEnv* env, jstring text);

private:
    JniTransport(JavaVM* vm, jobject host, jmethodID method) : vm_(vm), host_(host), method_(method) {}
    JavaVM* vm_;
    jobject host_;
    jmethodID method_;
};
