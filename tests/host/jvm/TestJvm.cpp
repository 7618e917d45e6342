/*
 * Starts the Java VM for the tests on the first call of get and hands out the same instance
 * afterwards. It creates the VM, finds the host class, makes one host object and keeps class and
 * object as global references; a failure at the first two steps returns early with the remaining
 * members null.
 */
#include "host/jvm/TestJvm.h"

#include <string>
#include <vector>

TestJvm& TestJvm::get() {
    static TestJvm instance = [] {
        TestJvm j;
        std::string classPath = std::string("-Djava.class.path=") + ZUMBLO_JVM_TEST_CLASSES;
        std::string library = std::string("-Dzumblo.jni.library=") + ZUMBLO_JNI_LIBRARY;
        // The options point into classPath and library, so both strings must live until
        // JNI_CreateJavaVM has returned.
        std::vector<JavaVMOption> options = {
            {const_cast<char*>(classPath.c_str()), nullptr},
            {const_cast<char*>(library.c_str()), nullptr},
            {const_cast<char*>("-Xcheck:jni"), nullptr},
            {const_cast<char*>("-Xrs"), nullptr},
            {const_cast<char*>("-Xmx64m"), nullptr},
            {const_cast<char*>("-Djava.awt.headless=true"), nullptr},
        };
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = static_cast<jint>(options.size());
        args.options = options.data();
        args.ignoreUnrecognized = JNI_FALSE;
        if (JNI_CreateJavaVM(&j.vm, reinterpret_cast<void**>(&j.env), &args) != JNI_OK) return j;
        jclass local = j.env->FindClass("com/quorvex/Zumblo");
        if (!local) {
            j.env->ExceptionDescribe();
            j.env->ExceptionClear();
            return j;
        }
        // Local references are tied to this thread and frame; global ones stay valid for later
        // tests and other threads.
        j.hostClass = static_cast<jclass>(j.env->NewGlobalRef(local));
        jobject object = j.env->NewObject(local, j.env->GetMethodID(local, "<init>", "()V"));
        j.host = j.env->NewGlobalRef(object);
        j.env->DeleteLocalRef(object);
        j.env->DeleteLocalRef(local);
        return j;
    }();
    return instance;
}
