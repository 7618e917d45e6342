/*
 * Runs HttpClient against a real loopback server and checks what each kind of answer or failure
 * reports. The fixture registers the routes, and fetch sends a request and steps engine frames
 * until its callback fires, since answers to send are delivered on the main thread during a frame.
 * The tests on delivery, cancelling and downloads watch pendingCount or step frames themselves to
 * control when that happens. perform is the blocking alternative: it runs on the calling thread
 * and returns the answer directly, with no frames.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/net/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/net/LoopbackHttpServer.h"
#include "support/TempDirectory.h"

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    HttpClientTest() {
        auto& s = server.server();
        s.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nope", "text/plain");
        });
        s.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        // Promises 100 bytes, sends 10 and hangs up.
        s.Get("/truncated", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
                // After the first 10 bytes the provider is called again with offset 10; returning
                // false there aborts the response, 90 bytes short of the promised length.
                if (offset > 0) return false;
                sink.write("0123456789", 10);
                return true;
            });
        });
        s.Get("/slow", [this](const httplib::Request& req, httplib::Response& res) {
            // Waits through the server rather than sleeping, so stopping the server cuts a 3000 ms
            // wait short and teardown is not held up by a request the client has given up on.
            server.wait(std::stoi(req.get_param_value("ms")));
            res.set_content("late", "text/plain");
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(1000, 'x'), "application/octet-stream");
        });
        // The same 1000 bytes without a length up front.
        s.Get("/bigchunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                // Offsets 0 to 900 each send 100 bytes; the call at offset 1000 ends the body.
                if (offset >= 1000) {
                    sink.done();
                } else {
                    std::string part(100, 'x');
                    sink.write(part.data(), part.size());
                }
                return true;
            });
        });
        s.Get("/tofile", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // Sends back the content type and the body joined by "|", so one text comparison
            // covers both.
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
    }

    // Sends the request and steps frames until its answer arrives.
    std::optional<HttpResponse> fetch(std::shared_ptr<HttpRequest> request) {
        std::optional<HttpResponse> answer;
        request->setResponseCallback([&](const HttpResponse& r) { answer = r; });
        HttpClient::getInstance().send(request);
        // Gives up after stepUntil's default of 5 seconds, in which case the result is empty;
        // callers check that before reading it.
        stepUntil(engine, [&] { return answer.has_value(); });
        return answer;
    }

    // Members are destroyed in reverse order, so the server is stopped and its thread joined while
    // the engine still exists.
    EngineHarness engine;
    LoopbackHttpServer server;
    TempDirectory dir;
};

TEST_F(HttpClientTest, AnswersAndFailuresByKind) {
    struct Case {
        const char* path;
        // In seconds: 0.3 runs out long before the 3000 ms route answers, while 5 easily outlasts
        // the 300 ms one.
        double timeout;
        // Largest accepted body in bytes; 0 leaves the request's own setting untouched.
        std::int64_t cap;
        // 0 when no response arrived. A transfer that fails after the headers keeps the status it
        // had received.
        long status;
        bool completed;
        const char* body;  // expected body, or null when it does not matter
        const char* error;  // part of the error text, "" for none
    };
    // Completion and status are separate: a 404 is completed but unsuccessful, while a truncated
    // 200 has a good status and no complete body. The cap is inclusive, so 1000 bytes pass a cap
    // of 1000, and it also holds for the chunked route, which announces no length. A redirect to a
    // file address is refused and keeps its 302. Some error texts lack their first letter so that
    // its case does not matter.
    const Case cases[] = {
        {"/ok", 5, 0, 200, true, "hello", ""},
        {"/missing", 5, 0, 404, true, "nope", "HTTP status 404"},
        {"/broken", 5, 0, 500, true, "oops", "HTTP status 500"},
        {"/truncated", 5, 0, 200, false, "", "transfer closed"},
        {"/slow?ms=300", 5, 0, 200, true, "late", ""},
        {"/slow?ms=3000", 0.3, 0, 0, false, "", "imed out"},
        {"/big", 5, 100, 200, false, "", "response too large"},
        {"/bigchunked", 5, 100, 200, false, "", "response too large"},
        {"/bigchunked", 5, 1000, 200, true, nullptr, ""},
        {"/tofile", 5, 0, 302, false, "", "rotocol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " timeout " + std::to_string(c.timeout));
        auto request = HttpRequest::create(HttpRequest::Type::Get, server.url(c.path));
        request->setTimeout(c.timeout);
        if (c.cap) request->setMaxBodySize(c.cap);
        auto answer = fetch(request);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->completed, c.completed);
        EXPECT_EQ(answer->isSucceed(), c.status == 200 && c.completed);
        if (c.body) {
            // For the failed transfers this expects an empty text, so bytes received before the
            // failure, such as the 10 from the truncated route, must not show up in the answer.
            EXPECT_EQ(answer->text(), c.body);
        }
        EXPECT_NE(answer->error.find(c.error), std::string::npos) << answer->error;
        // Searching for an empty string matches any text, so the check above proves nothing when
        // no error is expected; this one does.
        if (*c.error == 0) {
            EXPECT_EQ(answer->error, "");
        }
    }
}

TEST_F(HttpClientTest, RefusedConnectionsAndFileAddresses) {
    // Started only to obtain a real port and then stopped, so that connecting to that port is
    // refused.
    LoopbackHttpServer closed;
    std::string refusedUrl = closed.url("/ok");
    closed.stop();
    std::string file = dir.file("local.txt");
    FileUtils::writeText(file, "from disk");
    struct Case {
        std::string url;
        long status;
        bool succeeds;
        std::string body;
    };
    // A readable local file is reported as status 200, like a web answer; a missing file, a
    // refused connection and an unsupported address all give 0.
    const Case cases[] = {
        {refusedUrl, 0, false, ""},
        {"file://" + file, 200, true, "from disk"},
        {"file://" + dir.file("absent.txt"), 0, false, ""},
        {"ftp://127.0.0.1/x", 0, false, ""},
        {"profile/friend_1.png", 0, false, ""},  // no scheme: refused, never looked up as a host
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto answer = fetch(HttpRequest::create(HttpRequest::Type::Get, c.url));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->isSucceed(), c.succeeds);
        EXPECT_EQ(answer->text(), c.body);
        // The error text is set exactly when the request fails.
        EXPECT_EQ(answer->error.empty(), c.succeeds);
    }
}

TEST_F(HttpClientTest, PostsTextAndFormBodiesWithTheTag) {
    auto json = HttpRequest::create(HttpRequest::Type::Post, server.url("/echo"));
    json->setRequestData("{\"KakaoId\":12}");
    json->setTag("DOWNLOAD_MESSAGE");
    auto answer = fetch(json);
    ASSERT_TRUE(answer && answer->isSucceed());
    EXPECT_EQ(answer->tag(), "DOWNLOAD_MESSAGE");
    // Raw request data is sent unchanged, and with no type given it goes out as form-urlencoded
    // even though it holds JSON.
    EXPECT_EQ(answer->text(), "application/x-www-form-urlencoded|{\"KakaoId\":12}");

    auto form = HttpRequest::create(HttpRequest::Type::Post, server.url("/echo"));
    form->setFormData({{"userId", "12"}, {"deviceToken", "a b&c=d/é"}});
    answer = fetch(form);
    ASSERT_TRUE(answer && answer->isSucceed());
    // Pairs keep their order and values are percent-encoded: space becomes %20, & becomes %26, =
    // becomes %3D, / becomes %2F, and é becomes its two UTF-8 bytes, %C3%A9. The separators
    // between pairs stay bare.
    EXPECT_EQ(answer->text(), "application/x-www-form-urlencoded|userId=12&deviceToken=a%20b%26c%3Dd%2F%C3%A9");
}

TEST_F(HttpClientTest, AnswersArriveOnTheMainThreadInALaterFrame) {
    bool called = false;
    std::thread::id caller;
    auto request = HttpRequest::create(HttpRequest::Type::Get, server.url("/ok"));
    request->setResponseCallback([&](const HttpResponse&) {
        called = true;
        caller = std::this_thread::get_id();
    });
    HttpClient::getInstance().send(request);
    // Waits up to 5 seconds without stepping a frame. The transfer finishes in the background, yet
    // the callback must not have run until the step below.
    for (int i = 0; i < 1000 && HttpClient::getInstance().pendingCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(called);
    engine.step();
    EXPECT_TRUE(called);
    EXPECT_EQ(caller, std::this_thread::get_id());
}

TEST_F(HttpClientTest, TransfersRunSideBySide) {
    // The first answer waits until the second request has reached the server.
    std::atomic<bool> secondArrived{false};
    server.server().Get("/first", [&](const httplib::Request&, httplib::Response& res) {
        // Gives up after 400 waits of 5 ms, about 2 seconds. A client that ran transfers one after
        // another would then get "alone" instead of hanging the test.
        for (int i = 0; i < 400 && !secondArrived; ++i) server.wait(5);
        res.set_content(secondArrived ? "together" : "alone", "text/plain");
    });
    server.server().Get("/second", [&](const httplib::Request&, httplib::Response& res) {
        secondArrived = true;
        res.set_content("second", "text/plain");
    });
    std::string first;
    auto a = HttpRequest::create(HttpRequest::Type::Get, server.url("/first"));
    a->setResponseCallback([&](const HttpResponse& r) { first = r.text(); });
    HttpClient::getInstance().send(a);
    auto second = fetch(HttpRequest::create(HttpRequest::Type::Get, server.url("/second")));
    ASSERT_TRUE(second && second->isSucceed());
    // The first answer may have been delivered already while fetch was stepping frames for the
    // second, or may still be on its way.
    ASSERT_TRUE(stepUntil(engine, [&] { return !first.empty(); }));
    EXPECT_EQ(first, "together");
}

TEST_F(HttpClientTest, CancelledRequestsAreNeverAnswered) {
    int answers = 0;
    auto slow = HttpRequest::create(HttpRequest::Type::Get, server.url("/slow?ms=3000"));
    slow->setResponseCallback([&](const HttpResponse&) { ++answers; });
    auto queued = HttpRequest::create(HttpRequest::Type::Get, server.url("/ok"));
    queued->setResponseCallback([&](const HttpResponse&) { ++answers; });
    HttpClient::getInstance().send(slow);
    // Gives the slow transfer a few frames to get under way, so the cancel hits a running request.
    engine.steps(3);
    slow->cancel();
    // Cancelled after its answer reached the main thread's queue, before the frame ran it.
    HttpClient::getInstance().send(queued);
    for (int i = 0; i < 1000 && HttpClient::getInstance().pendingCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    queued->cancel();
    // A cancelled request must also leave the pending count, or code waiting for zero would never
    // finish.
    EXPECT_EQ(HttpClient::getInstance().pendingCount(), 0);
    engine.steps(5);
    EXPECT_EQ(answers, 0);

    auto third = HttpRequest::create(HttpRequest::Type::Get, server.url("/slow?ms=3000"));
    third->setResponseCallback([&](const HttpResponse&) { ++answers; });
    HttpClient::getInstance().send(third);
    HttpClient::getInstance().cancelAll();
    EXPECT_TRUE(stepUntil(engine, [] { return HttpClient::getInstance().pendingCount() == 0; }));
    // Extra frames after the count reaches zero, so an answer wrongly left in the queue would have
    // its chance to run and be counted.
    engine.steps(2);
    EXPECT_EQ(answers, 0);
}

TEST_F(HttpClientTest, DownloadsToAFileWithProgressAndKeepsTheOldFileOnFailure) {
    std::string target = dir.file("sheet.bin");
    FileUtils::writeText(target, "old");
    std::int64_t lastReceived = 0, lastExpected = 0;
    auto download = [&](const std::string& path) {
        auto request = HttpRequest::create(HttpRequest::Type::Get, server.url(path));
        request->setDownloadFile(target);
        request->setProgressCallback([&](std::int64_t received, std::int64_t expected) {
            lastReceived = received;
            lastExpected = expected;
        });
        return fetch(request);
    };
    // An error status and a broken transfer both bring some body bytes; none of them may replace
    // the existing file.
    for (const char* failing : {"/missing", "/truncated", "/broken"}) {
        SCOPED_TRACE(failing);
        auto answer = download(failing);
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(answer->isSucceed());
        EXPECT_EQ(FileUtils::readText(target), "old");
    }
    auto answer = download("/big");
    ASSERT_TRUE(answer && answer->isSucceed());
    // The body went to the file, so the answer carries no copy of it.
    EXPECT_TRUE(answer->data.empty());
    EXPECT_EQ(FileUtils::readText(target), std::string(1000, 'x'));
    // One more frame before the progress values are read, so a report that trails the answer still
    // counts.
    engine.step();
    EXPECT_EQ(lastReceived, 1000);
    EXPECT_EQ(lastExpected, 1000);
    // Nothing but the target is left in the folder.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(HttpClientTest, PerformRunsOnTheCallingThreadAndCanBeCancelled) {
    auto request = HttpRequest::create(HttpRequest::Type::Get, server.url("/big"));
    std::thread::id progressThread;
    request->setProgressCallback([&](std::int64_t, std::int64_t) { progressThread = std::this_thread::get_id(); });
    HttpResponse answer;
    std::thread worker([&] {
        // No frame is stepped while this runs: perform blocks the worker and also calls the
        // progress callback there, which the next line checks.
        answer = HttpClient::getInstance().perform(request);
        EXPECT_EQ(progressThread, std::this_thread::get_id());
    });
    worker.join();
    EXPECT_TRUE(answer.isSucceed());
    EXPECT_EQ(answer.data.size(), 1000u);

    auto slow = HttpRequest::create(HttpRequest::Type::Get, server.url("/slow?ms=3000"));
    // The main thread is blocked inside perform, so the cancel has to come from another thread. It
    // lands after about 100 ms of a 3000 ms wait.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        slow->cancel();
    });
    answer = HttpClient::getInstance().perform(slow);
    canceller.join();
    EXPECT_FALSE(answer.isSucceed());
    // Unlike a cancelled send, whose callback stays silent, perform must return something, so it
    // reports the cancellation as an error.
    EXPECT_EQ(answer.error, "cancelled");
}

}  // namespace
