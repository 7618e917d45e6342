#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>

#include "server/HttpFront.h"
#include "server/RepeatedLog.h"
#include "server/RoutingServer.h"
#include "support/RawHttpConnection.h"

// Answers are made whole in memory; clients that do not take theirs cannot make the server hold
// more than its budget: the one that has waited longest is cut off, and others are served.
TEST(HttpFront, ClientsThatDoNotReadTheirAnswersAreCutOffBeyondTheMemoryBudget) {
    constexpr std::size_t kAnswer = 16 * 1024 * 1024;  // far more than the sockets' buffers
    RoutingServer router;
    router.Get("/big", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(kAnswer, 'b'), "application/octet-stream");
    });
    router.Get("/small", [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
    router.set_write_timeout(30);
    RepeatedLog log;
    HttpFront front(router, {4, 100, 16 * 1024, kAnswer}, log);
    std::string error;
    ASSERT_TRUE(front.listen("127.0.0.1", 0, error)) << error;
    front.start();

    RawHttpConnection first(front.port(), std::chrono::seconds(5), 64 * 1024);
    RawHttpConnection second(front.port(), std::chrono::seconds(5), 64 * 1024);
    first.send("GET /big HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(first.answerBegins());
    second.send("GET /big HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(second.answerBegins());
    RawHttpConnection player(front.port());
    player.send("GET /small HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(RawHttpConnection::statusOf(player.readAnswer()), 200);

    std::string cut = first.readAnswer();
    EXPECT_EQ(RawHttpConnection::statusOf(cut), 200);
    EXPECT_LT(cut.size(), kAnswer) << "the first, waiting longest, is cut off";
    EXPECT_TRUE(first.closedByServer());
    EXPECT_GT(second.readAnswer().size(), kAnswer) << "the second gets all of its answer";
}

// Files are answered by content providers, which write their body in pieces as it is read.
TEST(HttpFront, AnswersMadeByAContentProviderArriveWhole) {
    constexpr std::size_t kSize = 3 * 1024 * 1024 + 7;
    RoutingServer router;
    router.Get("/file", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(kSize, "application/octet-stream",
                                      [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          std::string piece(std::min<std::size_t>(length, 64 * 1024),
                                                            static_cast<char>('a' + offset % 26));
                                          return sink.write(piece.data(), piece.size());
                                      });
    });
    RepeatedLog log;
    HttpFront front(router, {}, log);
    std::string error;
    ASSERT_TRUE(front.listen("127.0.0.1", 0, error)) << error;
    front.start();
    httplib::Client client("127.0.0.1", front.port());
    auto answer = client.Get("/file");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body.size(), kSize);
}
