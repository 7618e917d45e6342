#include "main/BackgroundWork.h"

#include <gtest/gtest.h>

#include <atomic>

#include "engine/net/HttpClient.h"
#include "engine/net/LoopbackHttpServer.h"

// A transfer that outlives the wait's bound is waited for once; the frames after it only look
// until it has ended, and the work after that is waited for again.
TEST(BackgroundWorkTest, StuckWorkIsWaitedForOnceNotOnEveryFrame) {
    EngineHarness engine;
    LoopbackHttpServer server;
    std::atomic<bool> release{false};
    server.server().Get("/held", [&](const httplib::Request&, httplib::Response& res) {
        while (!release && !server.stopping()) server.wait(5);
        res.set_content("late", "text/plain");
    });
    bool answered = false;
    auto request = HttpRequest::create(HttpRequest::Type::Get, server.url("/held"));
    request->setResponseCallback([&](const HttpResponse&) { answered = true; });
    HttpClient::getInstance().send(request);

    BackgroundWork work(nullptr, 0.05);
    EXPECT_EQ(work.waitUntilSettled(), BackgroundWork::Wait::GaveUp);
    EXPECT_EQ(work.waitUntilSettled(), BackgroundWork::Wait::StillStuck);
    EXPECT_EQ(work.waitUntilSettled(), BackgroundWork::Wait::StillStuck);
    release = true;
    ASSERT_TRUE(stepUntil(engine, [&] { return answered; }, 30));
    EXPECT_EQ(work.waitUntilSettled(), BackgroundWork::Wait::Settled);
    EXPECT_EQ(work.waitUntilSettled(), BackgroundWork::Wait::Settled);
}
