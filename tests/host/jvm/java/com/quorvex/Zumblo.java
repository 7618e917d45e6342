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
