// Runs the JNI exports inside a real JVM: a Java host class loads libzumblo_jni, announces itself
// and answers; the bridge's requests reach its Java method.
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bridge/GameUserInfo.h"
#include "bridge/KakaoNativeExtension.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/platform/Log.h"
#include "host/HostAnswerRouter.h"
#include "host/HostOperations.h"
#include "host/jni/JniHostOperations.h"
#include "host/jvm/TestJvm.h"

// Declared here so that a test can pass a host object of its own choice, without going through a
// Java caller.
extern "C" JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_initJNIBridge(JNIEnv* env, jobject host);

namespace {

TestJvm& jvm() { return TestJvm::get(); }

// Writes two lowercase digits for a byte, so "A" becomes 41. The unsigned loop variable matters: a
// signed byte above 7f would be widened with leading f digits and cut to "ff". Comparing hex keeps
// JNI's modified UTF-8, which encodes emoji differently, out of the result.
std::string hex(const std::string& bytes) {
    std::string out;
    // Room for two digits and the terminating zero.
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

class JvmRoundTripTest : public ::testing::Test {
protected:
    // Announces the Java host again before a test body runs, by calling the Java method and not
    // the export, and requires that a transport is installed afterwards. The JNIEnv kept here
    // belongs to the thread that created the VM, so the helpers below must be called on that
    // thread.
    void SetUp() override {
        TestJvm& j = jvm();
        ASSERT_NE(j.host, nullptr) << "the JVM or the host class could not be started";
        env = j.env;
        LogCapture log;
        callVoid("initJNIBridge", "()V");
        EXPECT_TRUE(log.contains("initJNIBridge"));
        ASSERT_NE(KakaoNativeExtension::getInstance().transport(), nullptr);
    }

    void callVoid(const char* name, const char* signature) {
        env->CallVoidMethod(jvm().host, env->GetMethodID(jvm().hostClass, name, signature));
        ASSERT_FALSE(env->ExceptionCheck());
    }

    // Lets the Java host deliver an answer to the native side. The target names are plain ASCII,
    // so NewStringUTF is enough for them. The text may hold a strawberry emoji, four bytes in
    // UTF-8, which modified UTF-8 does not allow; it therefore goes through the Java String
    // constructor that takes bytes and a charset name.
    void answer(const std::string& target, const std::string& text) {
        jstring jTarget = env->NewStringUTF(target.c_str());
        // The answer is built in Java from UTF-8 bytes, not through our own conversion.
        jbyteArray bytes = env->NewByteArray(static_cast<jsize>(text.size()));
        env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(text.size()), reinterpret_cast<const jbyte*>(text.data()));
        jclass stringClass = env->FindClass("java/lang/String");
        jstring charset = env->NewStringUTF("UTF-8");
        jobject jText = env->NewObject(stringClass, env->GetMethodID(stringClass, "<init>", "([BLjava/lang/String;)V"),
                                       bytes, charset);
        env->CallVoidMethod(jvm().host, env->GetMethodID(jvm().hostClass, "answer", "(Ljava/lang/String;Ljava/lang/String;)V"),
                            jTarget, jText);
        ASSERT_FALSE(env->ExceptionCheck());
        // This thread does not return into Java code, which is what normally frees local
        // references, so they are released by hand.
        for (jobject ref : {static_cast<jobject>(jTarget), static_cast<jobject>(bytes), static_cast<jobject>(stringClass),
                            static_cast<jobject>(charset), jText})
            env->DeleteLocalRef(ref);
    }

    // The count is kept in the Java class and not in the fixture, so tests read it first and then
    // look for a difference.
    int requestCount() {
        int count = env->CallStaticIntMethod(jvm().hostClass, env->GetStaticMethodID(jvm().hostClass, "requestCount", "()I"));
        EXPECT_FALSE(env->ExceptionCheck());
        return count;
    }

    // Returns the request at a zero-based index as hex digits. The count read before a call is the
    // index of the next request: with three requests made, the new one is number 3.
    std::string requestHex(int index) {
        auto text = static_cast<jstring>(env->CallStaticObjectMethod(
            jvm().hostClass, env->GetStaticMethodID(jvm().hostClass, "requestHex", "(I)Ljava/lang/String;"), index));
        if (env->ExceptionCheck() || !text) {
            // With an exception pending, few JNI functions may be called, so it is cleared before
            // the failure is recorded and the test goes on.
            env->ExceptionClear();
            ADD_FAILURE() << "no request " << index;
            return {};
        }
        const char* chars = env->GetStringUTFChars(text, nullptr);
        std::string out = chars;
        env->ReleaseStringUTFChars(text, chars);
        env->DeleteLocalRef(text);
        return out;
    }

    JNIEnv* env = nullptr;
};

} // namespace

TEST_F(JvmRoundTripTest, ARequestReachesTheJavaMethodAsTheExactText) {
    // The heart count is not an argument of the call below; it turns up in the expected text as
    // currentHeart 5.
    GameUserInfo::getInstance().heart = 5;
    int before = requestCount();
    // Holds a quote and a backslash, which JSON has to escape, and Korean letters and an emoji,
    // which must pass as plain UTF-8.
    const std::string status = "say \"hi\" \\ 미나 🍓";
    KakaoNativeExtension::getInstance().updatePublicData({}, {}, "AD|1|0|0|0|0|0|3|1|" + status + "|", 8);
    ASSERT_EQ(requestCount(), before + 1);
    EXPECT_EQ(requestHex(before),
              hex("{\"action\":\"UpdatePublicData\", \"additionalHeart\":0, \"currentHeart\":5, "
                  "\"public_data\":\"AD|1|0|0|0|0|0|3|1|say \\\"hi\\\" \\\\ 미나 🍓|\", \"tag\":8}"));
}

TEST_F(JvmRoundTripTest, AnAnswerFromJavaReachesTheNativeCallback) {
    std::vector<std::string> calls;
    // Both callbacks write into one list, so the checks below cover the order and the number of
    // calls as well as their arguments.
    KakaoNativeExtension::getInstance().loadGameUserInfo(
        [&](int tag) { calls.push_back("ok " + std::to_string(tag)); },
        [&](const std::string& s, const std::string& m, int tag) { calls.push_back("err " + s + " " + m + " " + std::to_string(tag)); },
        7);
    LogCapture log;
    answer("onKakaoResonseComplete",
           R"({"action":"LoadGameUserInfo","tag":7,"result":{"nickname":"미나 🍓","heart":3}})");
    EXPECT_EQ(calls, std::vector<std::string>{"ok 7"});
    EXPECT_EQ(GameUserInfo::getInstance().nickname, "미나 🍓");
    EXPECT_EQ(GameUserInfo::getInstance().heart, 3);
    EXPECT_TRUE(log.contains("sendMessageBridge target: onKakaoResonseComplete"));

    // The same tag is answered a second time, now with an error. It still reaches the error
    // callback, so the registration outlives the first answer, and the numeric status arrives as
    // the text "-20".
    answer("onKakaoResonseError", R"({"action":"LoadGameUserInfo","tag":7,"error":{"status":-20,"message":"잠시"}})");
    EXPECT_EQ(calls, (std::vector<std::string>{"ok 7", "err -20 잠시 7"}));
}

TEST_F(JvmRoundTripTest, AThreadUnknownToTheVmCanStillSendARequest) {
    int before = requestCount();
    // A JNIEnv is valid for one thread only, so the sending code cannot reuse the one from the
    // test thread. The count is read right after join, which means the request must have reached
    // Java before the worker ends.
    std::thread worker([] { KakaoNativeExtension::getInstance().loadGameInfo({}, {}); });
    worker.join();
    ASSERT_EQ(requestCount(), before + 1);
    EXPECT_EQ(requestHex(before), hex("{\"action\":\"LoadGameInfo\"}"));
}

TEST_F(JvmRoundTripTest, AHostWithoutTheMethodLeavesNoJavaExceptionAndKeepsTheTransport) {
    HostTransport* before = KakaoNativeExtension::getInstance().transport();
    jclass objectClass = env->FindClass("java/lang/Object");
    // A bare java.lang.Object, which has none of the methods the bridge looks up.
    jobject plain = env->NewObject(objectClass, env->GetMethodID(objectClass, "<init>", "()V"));
    LogCapture log;
    Java_com_quorvex_Zumblo_initJNIBridge(env, plain);
    EXPECT_FALSE(env->ExceptionCheck());
    // Does nothing when no exception is pending; after a failed check above it keeps the remaining
    // JNI calls legal.
    env->ExceptionClear();
    EXPECT_TRUE(log.contains("the host has no kakaoVelmorExtension"));
    // A failed announcement must not replace the host that already works.
    EXPECT_EQ(KakaoNativeExtension::getInstance().transport(), before);
    env->DeleteLocalRef(plain);
    env->DeleteLocalRef(objectClass);
}

TEST_F(JvmRoundTripTest, HostOperationsReachTheJavaHostAndTheTokenComesBack) {
    HostOperations& host = HostOperations::getInstance();
    EXPECT_FLOAT_EQ(host.getAppVersionFloat(), 1.5f);
    EXPECT_EQ(host.getDeviceVersionStr(), "Pixel 미나 Android 14");
    EXPECT_TRUE(host.isPushAllowed());
    host.unRegisterPushDevice();
    EXPECT_FALSE(host.isPushAllowed());

    std::vector<std::string> tokens;
    // The receiver refers to the local list, so it is removed again before this test ends.
    HostAnswerRouter::setDeviceTokenReceiver([&](const std::string& token) { tokens.push_back(token); });
    host.registerPushDevice();
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(tokens, std::vector<std::string>{"java-token-미나"});
    HostAnswerRouter::setDeviceTokenReceiver({});

    EXPECT_TRUE(host.openUrl("https://example.org/mail_form_M.php?info=미나"));
    auto url = static_cast<jstring>(env->CallStaticObjectMethod(
        jvm().hostClass, env->GetStaticMethodID(jvm().hostClass, "lastOpenedUrl", "()Ljava/lang/String;")));
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_NE(url, nullptr);
    // Korean syllables have the same three bytes in modified and in standard UTF-8, so this text
    // can be compared directly, without the hex detour that an emoji needs.
    const char* chars = env->GetStringUTFChars(url, nullptr);
    EXPECT_STREQ(chars, "https://example.org/mail_form_M.php?info=미나");
    env->ReleaseStringUTFChars(url, chars);
    env->DeleteLocalRef(url);
}

TEST_F(JvmRoundTripTest, AHostWithoutTheOperationsGetsTheSafeAnswers) {
    jclass objectClass = env->FindClass("java/lang/Object");
    jobject plain = env->NewObject(objectClass, env->GetMethodID(objectClass, "<init>", "()V"));
    // Creation succeeds although the object offers no operation at all; each call then falls back
    // to its own refusal: 0, an empty text or false.
    auto host = JniHostOperations::create(env, plain);
    ASSERT_NE(host, nullptr);
    LogCapture log;
    EXPECT_FLOAT_EQ(host->getAppVersionFloat(), 0);
    EXPECT_EQ(host->getDeviceVersionStr(), "");
    EXPECT_FALSE(host->isPushAllowed());
    // Has no result to compare; the exception check below is what covers it.
    host->registerPushDevice();
    EXPECT_FALSE(host->openUrl("https://example.org/"));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_TRUE(log.contains("the Java host has no openUrl"));
    env->DeleteLocalRef(plain);
    env->DeleteLocalRef(objectClass);
}
