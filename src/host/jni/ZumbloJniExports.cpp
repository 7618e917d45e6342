// The native functions the Java host calls.
#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge/KakaoNativeExtension.h"
#include "engine/director/Director.h"
#include "engine/platform/Log.h"
#include "host/HostAnswerRouter.h"
#include "host/jni/JniGameLoop.h"
#include "host/jni/JniHostOperations.h"
#include "host/jni/JniTransport.h"

namespace {

// The host keeps the game as the handle nativeStart gave it; 0 (no game) is refused.
JniGameLoop* gameOf(jlong handle, const char* call) {
    if (handle == 0) Log::warning("%s without a started game ignored", call);
    return reinterpret_cast<JniGameLoop*>(handle);
}

std::vector<std::string> textsOf(JNIEnv* env, jobjectArray array) {
    std::vector<std::string> texts;
    jsize count = array ? env->GetArrayLength(array) : 0;
    for (jsize i = 0; i < count; ++i) {
        auto text = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        if (text) texts.push_back(JniTransport::fromJava(env, text));
        env->DeleteLocalRef(text);
    }
    return texts;
}

} // namespace

extern "C" {

// The host object announces itself; requests and host operations go to it from now on.
JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_initJNIBridge(JNIEnv* env, jobject host) {
    Log::info("initJNIBridge");
    auto transport = JniTransport::create(env, host);
    if (!transport) return;
    KakaoNativeExtension::getInstance().setTransport(transport);
    if (auto operations = JniHostOperations::create(env, host)) HostOperations::install(operations);
    // An edit box being edited opens the phone's keyboard through the host.
    Director::getInstance().getTextInputDispatcher().setKeyboardHandler(
        [](bool open, Rect) { HostOperations::getInstance().setKeyboardVisible(open); });
}

// An answer: (ignored, target name, answer text). Handled on the main thread.
JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_sendMessageBridge(JNIEnv* env, jobject, jobject, jstring target,
                                                                  jstring text) {
    HostAnswerRouter::deliver(JniTransport::fromJava(env, target), JniTransport::fromJava(env, text));
}

// The push-notification device token, once the host has registered the device.
JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_sendDeviceTokenBridge(JNIEnv* env, jobject, jstring token) {
    HostAnswerRouter::deliverDeviceToken(JniTransport::fromJava(env, token));
}

// ---- the game's life cycle, as the host's activity drives it

// With the surface: the game's settings (the surface's size in the game's points, the writable
// and resource folders, the asset server). The launch runs at the first frame. Returns the
// game's handle for the other calls, 0 when the settings are unusable.
JNIEXPORT jlong JNICALL Java_com_quorvex_Zumblo_nativeStart(JNIEnv* env, jobject host, jstring writableDirectory,
                                                          jobjectArray resourceDirectories, jstring assetServerRoot,
                                                          jint pointsWide, jint pointsHigh, jboolean virtualClock) {
    if (pointsWide <= 0 || pointsHigh <= 0) {
        Log::error("nativeStart: a surface of %d x %d points cannot show the game", pointsWide, pointsHigh);
        return 0;
    }
    JniGameLoop::Settings settings;
    settings.writableDirectory = JniTransport::fromJava(env, writableDirectory);
    settings.resourceDirectories = textsOf(env, resourceDirectories);
    settings.assetServerRoot = JniTransport::fromJava(env, assetServerRoot);
    settings.pointsWide = pointsWide;
    settings.pointsHigh = pointsHigh;
    settings.virtualClock = virtualClock == JNI_TRUE;
    Log::info("nativeStart: %d x %d points", pointsWide, pointsHigh);
    auto game = std::make_unique<JniGameLoop>(std::move(settings), JniHostOperations::create(env, host));
    return reinterpret_cast<jlong>(game.release());
}

// On the game thread, once per display frame. False once the game has ended.
JNIEXPORT jboolean JNICALL Java_com_quorvex_Zumblo_nativeFrame(JNIEnv*, jobject, jlong handle, jlong frameTimeNanos) {
    JniGameLoop* game = gameOf(handle, "nativeFrame");
    return game && game->frame(frameTimeNanos) ? JNI_TRUE : JNI_FALSE;
}

// On the game thread, when the surface and the activity go: the game lets go of everything.
JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_nativeStop(JNIEnv*, jobject, jlong handle) {
    std::unique_ptr<JniGameLoop> game(gameOf(handle, "nativeStop"));
}

// A finger: the motion event's action (down 0, up 1, move 2, cancel 3), pointer id, place in
// points from the top left and event time (the frames' clock).
JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_nativeTouch(JNIEnv*, jobject, jlong handle, jint action, jint id,
                                                         jfloat x, jfloat y, jlong eventTimeNanos) {
    if (JniGameLoop* game = gameOf(handle, "nativeTouch")) game->touch(action, id, x, y, eventTimeNanos);
}

JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_nativeBackKey(JNIEnv*, jobject, jlong handle) {
    if (JniGameLoop* game = gameOf(handle, "nativeBackKey")) game->backKey();
}

JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_nativePause(JNIEnv*, jobject, jlong handle) {
    if (JniGameLoop* game = gameOf(handle, "nativePause")) game->pause();
}

JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_nativeResume(JNIEnv*, jobject, jlong handle) {
    if (JniGameLoop* game = gameOf(handle, "nativeResume")) game->resume();
}

// The soft keyboard, for the edit box being edited: committed text, the input method's text
// being composed (Korean syllables), delete and the action key.
JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_nativeInsertText(JNIEnv* env, jobject, jlong handle, jstring text) {
    if (JniGameLoop* game = gameOf(handle, "nativeInsertText")) game->insertText(JniTransport::fromJava(env, text));
}

JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_nativeSetComposingText(JNIEnv* env, jobject, jlong handle, jstring text) {
    if (JniGameLoop* game = gameOf(handle, "nativeSetComposingText"))
        game->setComposingText(JniTransport::fromJava(env, text));
}

JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_nativeDeleteBackward(JNIEnv*, jobject, jlong handle) {
    if (JniGameLoop* game = gameOf(handle, "nativeDeleteBackward")) game->deleteBackward();
}

JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_nativeReturnKey(JNIEnv*, jobject, jlong handle) {
    if (JniGameLoop* game = gameOf(handle, "nativeReturnKey")) game->returnKey();
}

// The system's low-memory warning (onTrimMemory, onLowMemory).
JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_nativeLowMemory(JNIEnv*, jobject, jlong handle) {
    if (JniGameLoop* game = gameOf(handle, "nativeLowMemory")) game->lowMemory();
}

// The game's bot plays (soak runs on a phone); its touches go through the host's autoplayTouch.
JNIEXPORT void JNICALL Java_com_quorvex_Zumblo_nativeAutoplay(JNIEnv*, jobject, jlong handle, jint seed) {
    if (JniGameLoop* game = gameOf(handle, "nativeAutoplay")) game->autoplay(static_cast<std::uint32_t>(seed));
}

} // extern "C"
