#pragma once

#include <jni.h>

// The JVM of this test process, with the host classes on its class path and the JNI library's
// path as the property zumblo.jni.library. One VM per process (a VM cannot be created twice);
// CTest runs each test in its own process.
struct TestJvm {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jclass hostClass = nullptr;  // com.quorvex.Zumblo
    jobject host = nullptr;      // one Zumblo made at start

    // Null members when the VM or the host class could not be started (described on stderr).
    static TestJvm& get();
};
