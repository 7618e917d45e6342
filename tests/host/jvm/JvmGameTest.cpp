// The whole game through the life-cycle exports, as the Android host will run it: a Java
// stand-in host (StandInHost) starts the game, runs its frames on its game thread, feeds the
// bot's touches back from its ui thread and carries the bridge's requests to zumblo-server from
// its service thread.
#include <gtest/gtest.h>
#include <jni.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/types.h>

#include "app/GameApplication.h"
#include "engine/director/Director.h"
#include "engine/platform/Log.h"
#include "host/jvm/TestJvm.h"
#include "profile/JxCommonUtil.h"
#include "support/TempDirectory.h"

extern "C" JNIEXPORT jlong JNICALL Java_com_quorvex_Zumblo_nativeStart(JNIEnv*, jobject, jstring, jobjectArray, jstring,
                                                                     jint, jint, jboolean);
extern "C" JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_nativeBackKey(JNIEnv*, jobject, jlong);

namespace {

// zumblo-server on a free loopback port, for the stand-in host's requests and the asset tree.
class ServiceProcess {
public:
    explicit ServiceProcess(const std::string& dataDir) {
        // setpriv (util-linux) asks for a SIGTERM when this test dies, so a killed test leaves no server.
        std::string server = std::string(ZUMBLO_BINARY_DIR) + "/zumblo-server --port 0 --data-dir " + dataDir;
        std::string command = "if command -v setpriv >/dev/null; then exec setpriv --pdeathsig TERM " + server +
                              "; else exec " + server + "; fi";
        pipe_ = popen(("echo $$; " + command).c_str(), "r");
        if (!pipe_) return;
        char line[512];
        if (std::fgets(line, sizeof line, pipe_)) pid_ = std::stoi(line);
        // "zumblo-server: game service at http://127.0.0.1:PORT/ (data in ...)"
        if (std::fgets(line, sizeof line, pipe_)) {
            std::string text = line;
            std::size_t at = text.find("http://");
            if (at != std::string::npos) url_ = text.substr(at, text.find(' ', at) - at);
        }
    }
    ~ServiceProcess() {
        if (pid_ > 0) kill(pid_, SIGTERM);
        if (pipe_) pclose(pipe_);
    }
    const std::string& url() const { return url_; }

private:
    FILE* pipe_ = nullptr;
    pid_t pid_ = 0;
    std::string url_;
};

class JvmGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(jvm.host, nullptr) << "the JVM or the host class could not be started";
        type = env->FindClass("com/quorvex/StandInHost");
        ASSERT_NE(type, nullptr);
    }
    void TearDown() override {
        if (host) call("stop", "()V");
    }

    jstring text(const std::string& value) { return env->NewStringUTF(value.c_str()); }

    template <typename... Args>
    void call(const char* name, const char* signature, Args... args) {
        env->CallVoidMethod(host, env->GetMethodID(type, name, signature), args...);
        ASSERT_FALSE(env->ExceptionCheck()) << name;
    }
    long long frames(int count) {
        jlong run = env->CallLongMethod(host, env->GetMethodID(type, "frames", "(I)J"), count);
        EXPECT_FALSE(env->ExceptionCheck());
        return run;
    }
    int requestsOf(const char* action) {
        jint n = env->CallIntMethod(host, env->GetMethodID(type, "requestsOf", "(Ljava/lang/String;)I"), text(action));
        EXPECT_FALSE(env->ExceptionCheck());
        return n;
    }

    bool start(const std::string& serviceUrl, const std::string& dataDir) {
        host = env->NewObject(type, env->GetMethodID(type, "<init>", "(Ljava/lang/String;)V"), text(serviceUrl));
        if (!host) return false;
        std::string binary = ZUMBLO_BINARY_DIR;
        jobjectArray resources = env->NewObjectArray(2, env->FindClass("java/lang/String"), nullptr);
        env->SetObjectArrayElement(resources, 0, text(binary + "/res/"));
        env->SetObjectArrayElement(resources, 1, text(binary + "/assets/assets/ver1.5/"));
        jboolean started = env->CallBooleanMethod(
            host, env->GetMethodID(type, "start", "(Ljava/lang/String;[Ljava/lang/String;II)Z"), text(dataDir), resources,
            640, 960);
        return !env->ExceptionCheck() && started == JNI_TRUE;
    }

    TestJvm& jvm = TestJvm::get();
    JNIEnv* env = jvm.env;
    jclass type = nullptr;
    jobject host = nullptr;
};

} // namespace

TEST_F(JvmGameTest, TheStandInHostPlaysTheTutorialAndAGameThroughTheExports) {
    TempDirectory serverData, phone;
    ServiceProcess service(serverData.path());
    ASSERT_FALSE(service.url().empty()) << "zumblo-server did not start";
    ASSERT_TRUE(start(service.url(), phone.path()));
    call("autoplay", "(I)V", 7);

    // The tutorial first, then a game paid with a heart, whose result reaches the service; 60 s
    // of play and the screens around them fit well within 300 s of game time.
    // Bounded in wall time too: each frame may wait for the game's background work.
    const int kLimit = 300 * 60;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    long long run = 0;
    while (run < kLimit && requestsOf("UpdateResult") == 0 && std::chrono::steady_clock::now() < deadline)
        run = frames(600);
    EXPECT_FALSE(JxCommonUtil::isFirstPlay()) << "the tutorial did not finish";
    EXPECT_GE(requestsOf("UseHeart"), 1);
    ASSERT_GE(requestsOf("UpdateResult"), 1) << "no game ended within " << run << " frames";
    // Back home, the record is loaded again with the game's score.
    int loads = requestsOf("LoadGameUserInfo");
    for (int i = 0; i < 20 && requestsOf("LoadGameUserInfo") == loads && std::chrono::steady_clock::now() < deadline; ++i)
        frames(180);
    frames(10);
    // The score the results showed (the service counts it once it has replayed the game; this
    // one runs on virtual time, faster than the server's clock, so it does not count there).
    EXPECT_GT(GameApplication::getInstance().playScore, 0) << "the bot's touches scored nothing";

    // The activity goes to the background and comes back, as onPause and onResume post it.
    call("pause", "()V");
    frames(30);
    EXPECT_TRUE(Director::getInstance().isPaused());
    LogCapture log;
    call("lowMemory", "()V");
    call("resume", "()V");
    frames(30);
    EXPECT_FALSE(Director::getInstance().isPaused());
    EXPECT_TRUE(log.contains("low memory"));
}

TEST_F(JvmGameTest, CallsWithoutAUsableGameAreRefusedWithALogLine) {
    LogCapture log;
    jstring none = env->NewStringUTF("");
    EXPECT_EQ(Java_com_quorvex_Zumblo_nativeStart(env, jvm.host, none, nullptr, none, 0, 960, JNI_TRUE), 0);
    EXPECT_TRUE(log.contains("a surface of 0 x 960 points cannot show the game"));
    Java_com_quorvex_Zumblo_nativeBackKey(env, jvm.host, 0);
    EXPECT_TRUE(log.contains("nativeBackKey without a started game ignored"));
}
