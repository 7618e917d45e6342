package com.quorvex;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.HttpURLConnection;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.security.SecureRandom;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;

// The Android host as far as a desktop JVM can be one. The thread that calls play() is the
// game's (the renderer's) thread; the host's "ui" thread feeds touches and life-cycle calls, its
// "service" thread carries the bridge's requests to a game service over HTTP (zumblo-server,
// standing in for the messenger's) and hands the answers back from there, as the messenger's
// callbacks would. Frames run on a virtual clock, each after the host's own work has settled,
// so a game repeats.
public class StandInHost extends Zumblo {
    public static final long FRAME_NANOS = 1_000_000_000L / 60;
    static final long SETTLE_LIMIT_MILLIS = 30_000;
    static final long FRAMES_LIMIT_MILLIS = 60_000;
    static final int UNREACHABLE = -503;

    private final String serviceUrl;
    private final String deviceId;
    private final ExecutorService ui = Executors.newSingleThreadExecutor(r -> new Thread(r, "ui"));
    private final ExecutorService service = Executors.newSingleThreadExecutor(r -> new Thread(r, "service"));
    private final AtomicInteger busy = new AtomicInteger();
    private final List<String> actions = Collections.synchronizedList(new ArrayList<>());
    private final List<String> threadsSeen = Collections.synchronizedList(new ArrayList<>());
    private String accessToken = "";   // service thread only
    private String refreshToken = "";
    private volatile long game;
    private long frameNanos = 1_000_000_000L;
    private long frames;

    public StandInHost(String serviceUrl) {
        this.serviceUrl = serviceUrl.endsWith("/") ? serviceUrl : serviceUrl + "/";
        byte[] bytes = new byte[16];
        new SecureRandom().nextBytes(bytes);
        StringBuilder hex = new StringBuilder();
        for (byte b : bytes) hex.append(String.format("%02x", b & 0xff));
        deviceId = hex.toString();
    }

    // ---- the activity

    // As onCreate and onSurfaceCreated: announces the bridge and starts the game (on this, the
    // game thread). False when the library refused the settings.
    public boolean start(String writableDir, String[] resourceDirs, int pointsWide, int pointsHigh) {
        initJNIBridge();
        game = nativeStart(writableDir, resourceDirs, serviceUrl, pointsWide, pointsHigh, true);
        return game != 0;
    }

    public void autoplay(int seed) {
        onUi(() -> nativeAutoplay(game, seed));
    }

    // Runs frames on this thread until `count` have run, the game ends or a minute has passed
    // (a frame may wait for the game's background work); the frames run so far.
    public long frames(int count) {
        long deadline = System.currentTimeMillis() + FRAMES_LIMIT_MILLIS;
        for (int i = 0; i < count && System.currentTimeMillis() < deadline; i++) {
            settle();
            if (!nativeFrame(game, frameNanos)) break;
            frameNanos += FRAME_NANOS;
            frames++;
        }
        settle();
        return frames;
    }

    public void pause() { onUi(() -> nativePause(game)); }
    public void resume() { onUi(() -> nativeResume(game)); }
    public void backKey() { onUi(() -> nativeBackKey(game)); }
    public void lowMemory() { onUi(() -> nativeLowMemory(game)); }
    public void type(String text) { onUi(() -> nativeInsertText(game, text)); }

    // A finger from the ui thread, at the next frame's time.
    public void touch(int action, float x, float y) {
        long at = frameNanos;
        onUi(() -> nativeTouch(game, action, 7, x, y, at));
    }

    // As onSurfaceDestroyed and onDestroy: the game lets go, then the host's threads stop.
    public void stop() {
        settle();
        nativeStop(game);
        game = 0;
        ui.shutdown();
        service.shutdown();
        try {
            ui.awaitTermination(5, TimeUnit.SECONDS);
            service.awaitTermination(5, TimeUnit.SECONDS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    // ---- what the test reads

    public int requestsOf(String action) {
        synchronized (actions) {
            return (int) actions.stream().filter(action::equals).count();
        }
    }

    // The threads the game called the host from, once each.
    public String[] callingThreads() {
        synchronized (threadsSeen) {
            return threadsSeen.toArray(new String[0]);
        }
    }

    // ---- the game calls these

    @Override
    public void kakaoVelmorExtension(String request) {
        seenOn();
        on(service, () -> carry(request));
    }

    // The game's bot hands its finger over; it comes back through the ui thread like a person's.
    public void autoplayTouch(int action, int id, float x, float y, long timeNanos) {
        seenOn();
        onUi(() -> nativeTouch(game, action, id, x, y, timeNanos));
    }

    public void setKeyboardVisible(boolean visible) {
        seenOn();
    }

    // ---- inside

    private void seenOn() {
        String name = Thread.currentThread().getName();
        synchronized (threadsSeen) {
            if (!threadsSeen.contains(name)) threadsSeen.add(name);
        }
    }

    private void onUi(Runnable work) {
        on(ui, work);
    }

    private void on(ExecutorService executor, Runnable work) {
        busy.incrementAndGet();
        executor.execute(() -> {
            try {
                work.run();
            } finally {
                busy.decrementAndGet();
            }
        });
    }

    // Waits (bounded) until the ui and service threads have nothing left to do.
    private void settle() {
        long deadline = System.currentTimeMillis() + SETTLE_LIMIT_MILLIS;
        while (busy.get() > 0 && System.currentTimeMillis() < deadline) {
            try {
                Thread.sleep(0, 200_000);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                return;
            }
        }
    }

    private void carry(String request) {
        String action = "";
        try {
            Object parsed = Json.parse(request);
            action = Json.text(parsed, "action");
            if (action.equals("Init")) {
                accessToken = Json.text(parsed, "access_token");
                refreshToken = Json.text(parsed, "refresh_token");
            }
        } catch (IllegalArgumentException e) {
            System.err.println("stand-in host: a request that is not JSON: " + e.getMessage());
        }
        actions.add(action);
        String body = "{\"request\":" + Json.quote(request) + ",\"access_token\":" + Json.quote(accessToken)
            + ",\"refresh_token\":" + Json.quote(refreshToken) + ",\"device_id\":" + Json.quote(deviceId)
            + ",\"nickname\":" + Json.quote("\uD50C\uB808\uC774\uC5B4") + "}";
        List<Object> answers;
        try {
            Object reply = Json.parse(post(body));
            Object list = reply instanceof Map ? ((Map<?, ?>) reply).get("answers") : null;
            if (!(list instanceof List)) throw new IllegalArgumentException("no answers");
            @SuppressWarnings("unchecked") List<Object> typed = (List<Object>) list;
            answers = typed;
        } catch (IOException | IllegalArgumentException e) {
            System.err.println("stand-in host: the service did not answer " + action + ": " + e.getMessage());
            sendMessageBridge(null, "onKakaoResonseError", "{\"action\":" + Json.quote(action)
                + ",\"error\":{\"status\":" + UNREACHABLE + ",\"message\":\"the game service could not be reached\"}}");
            return;
        }
        for (Object answer : answers) {
            boolean success = answer instanceof Map && Boolean.TRUE.equals(((Map<?, ?>) answer).get("success"));
            String text = Json.text(answer, "text");
            if (success) keepTokens(text);
            sendMessageBridge(null, success ? "onKakaoResonseComplete" : "onKakaoResonseError", text);
        }
    }

    // A Token answer carries the session the host keeps for the next requests.
    private void keepTokens(String answer) {
        try {
            Object parsed = Json.parse(answer);
            if (!Json.text(parsed, "action").equals("Token")) return;
            Object result = ((Map<?, ?>) parsed).get("result");
            accessToken = Json.text(result, "access_token");
            refreshToken = Json.text(result, "refresh_token");
        } catch (IllegalArgumentException e) {
            // Not JSON: the game reports it; the host keeps its session.
        }
    }

    private String post(String body) throws IOException {
        HttpURLConnection connection = (HttpURLConnection) new URL(serviceUrl + "service").openConnection();
        connection.setConnectTimeout(5_000);
        connection.setReadTimeout(30_000);
        connection.setRequestMethod("POST");
        connection.setDoOutput(true);
        connection.setRequestProperty("Content-Type", "application/json");
        try (OutputStream out = connection.getOutputStream()) {
            out.write(body.getBytes(StandardCharsets.UTF_8));
        }
        if (connection.getResponseCode() != 200) throw new IOException("HTTP " + connection.getResponseCode());
        try (InputStream in = connection.getInputStream()) {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            in.transferTo(bytes);
            return bytes.toString(StandardCharsets.UTF_8);
        }
    }
}
