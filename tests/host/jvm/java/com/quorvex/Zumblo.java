package com.quorvex;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

// A stand-in for the Android host: keeps the requests it receives and sends answers when told.
public class Zumblo {
    static {
        System.load(System.getProperty("zumblo.jni.library"));
    }

    private static final List<String> requests = Collections.synchronizedList(new ArrayList<>());

    public native void initJNIBridge();

    public native void sendMessageBridge(String unused, String target, String text);

    public native void sendDeviceTokenBridge(String token);

    // The game's life cycle, as the activity drives it. nativeFrame, nativeStart and nativeStop
    // run on the game (renderer) thread; the others may come from any thread.
    public native long nativeStart(String writableDir, String[] resourceDirs, String assetServerRoot,
                                   int pointsWide, int pointsHigh, boolean virtualClock);
    public native boolean nativeFrame(long game, long frameTimeNanos);
    public native void nativeStop(long game);
    public native void nativeTouch(long game, int action, int id, float x, float y, long eventTimeNanos);
    public native void nativeBackKey(long game);
    public native void nativePause(long game);
    public native void nativeResume(long game);
    public native void nativeInsertText(long game, String text);
    public native void nativeSetComposingText(long game, String text);
    public native void nativeDeleteBackward(long game);
    public native void nativeReturnKey(long game);
    public native void nativeLowMemory(long game);
    public native void nativeAutoplay(long game, int seed);

    private static final List<String> openedUrls = Collections.synchronizedList(new ArrayList<>());
    private boolean pushAllowed = true;

    // The host operations the game asks of its host.
    public boolean isPushAllowed() {
        return pushAllowed;
    }

    public void registerPushDevice() {
        pushAllowed = true;
        sendDeviceTokenBridge("java-token-\uBBF8\uB098");
    }

    public void unRegisterPushDevice() {
        pushAllowed = false;
    }

    public float getAppVersionFloat() {
        return 1.5f;
    }

    public String getDeviceVersionStr() {
        return "Pixel \uBBF8\uB098 Android 14";
    }

    public void openUrl(String url) {
        openedUrls.add(url);
    }

    public static String lastOpenedUrl() {
        return openedUrls.isEmpty() ? "" : openedUrls.get(openedUrls.size() - 1);
    }

    public void kakaoVelmorExtension(String request) {
        requests.add(request);
    }

    public void answer(String target, String text) {
        sendMessageBridge(null, target, text);
    }

    public static int requestCount() {
        return requests.size();
    }

    // The request's UTF-8 bytes as hexadecimal, so the test compares bytes, not decoded strings.
    public static String requestHex(int index) {
        StringBuilder hex = new StringBuilder();
        for (byte b : requests.get(index).getBytes(StandardCharsets.UTF_8)) hex.append(String.format("%02x", b & 0xff));
        return hex.toString();
    }
}
