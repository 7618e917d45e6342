/*
 * Follows an answer from the host through HostAnswerRouter to the callbacks registered on the
 * bridge, and checks the UTF-8 and UTF-16 conversion separately. The target name chooses between
 * success and error callback, and the JSON action chooses the request. Delivery happens inside the
 * call unless a main-thread poster is installed, in which case the answer waits until its task is
 * run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bridge/BridgeFixture.h"
#include "engine/platform/Log.h"
#include "host/TextEncoding.h"

namespace {

class HostAnswerRouterTest : public BridgeFixture {};

} // namespace

TEST_F(HostAnswerRouterTest, TheSuccessTargetGoesToSuccessAnyOtherToError) {
    std::vector<std::string> calls;
    // One registration serves all three deliveries below: the callbacks stay in place after an
    // answer.
    bridge().useHeart([&] { calls.push_back("ok"); }, [&](const std::string& s, const std::string&) { calls.push_back("err " + s); }, 1);
    LogCapture log;
    HostAnswerRouter::deliver("onKakaoResonseComplete", R"({"action":"UseHeart"})");
    HostAnswerRouter::deliver("anything", R"({"action":"UseHeart","error":{"status":-3,"message":""}})");
    HostAnswerRouter::deliver("", R"({"action":"UseHeart","error":{"status":-4,"message":""}})");
    EXPECT_EQ(calls, (std::vector<std::string>{"ok", "err -3", "err -4"}));
    EXPECT_TRUE(log.contains("sendMessageBridge target: anything"));
    EXPECT_TRUE(log.contains("sendMessageBridge : {\"action\":\"UseHeart\"}"));
}

TEST_F(HostAnswerRouterTest, AnInstalledPosterDefersAnswersToTheMainThreadQueue) {
    std::vector<HostAnswerRouter::Task> queue;
    // With a poster installed the router hands over a task instead of calling back, so called
    // stays 0 until the test runs the queued task.
    HostAnswerRouter::setMainThreadPoster([&](HostAnswerRouter::Task task) { queue.push_back(std::move(task)); });
    int called = 0;
    bridge().useHeart([&] { ++called; }, {}, 1);
    host().answerSuccess(R"({"action":"UseHeart"})");
    EXPECT_EQ(called, 0);
    ASSERT_EQ(queue.size(), 1u);
    queue.front()();
    EXPECT_EQ(called, 1);

    // An empty poster restores direct delivery and drops the lambda that refers to the local
    // queue.
    HostAnswerRouter::setMainThreadPoster({});
    host().answerSuccess(R"({"action":"UseHeart"})");
    EXPECT_EQ(called, 2);
}

TEST_F(HostAnswerRouterTest, AnswersThatCarryTokensAreLoggedWithoutThem) {
    bridge().tokenListener([] {}, {});
    LogCapture log;
    host().answerSuccess(R"({"action":"Token","result":{"access_token":"SECRET1","refresh_token":"SECRET2"}})");
    // This answer is cut short and is not valid JSON, so hiding the tokens cannot depend on a
    // successful parse.
    host().answerSuccess(R"({"action":"Token","result":{"access_token":"SECRET3",)");
    EXPECT_TRUE(log.contains("<hidden>"));
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

TEST_F(HostAnswerRouterTest, AResponderCanAnswerInsideTheRequest) {
    // The answer arrives before loadHeartInfo returns, so the bridge must register the callback
    // before it sends the request; otherwise tag would stay 0.
    host().setResponder([](InProcessHost& h, const std::string& request) {
        if (request.find("LoadHeartInfo") != std::string::npos) h.answerSuccess(R"({"action":"LoadHeartInfo","tag":2,"result":{"heart":6}})");
    });
    int tag = 0;
    bridge().loadHeartInfo([&](int t) { tag = t; }, {}, 2);
    EXPECT_EQ(tag, 2);
    EXPECT_EQ(GameUserInfo::getInstance().heart, 6);
}

TEST(TextEncodingTest, RoundTripsEveryPlaneAndReplacesMalformedInput) {
    struct Case {
        const char* what;
        std::string utf8;
        std::u16string utf16;
    };
    // The NUL case passes its length explicitly, since a plain literal would end at the NUL.
    const Case cases[] = {
        {"ascii", "AD|1|", u"AD|1|"},
        {"korean", "미나", u"미나"},
        {"emoji outside the basic plane", "🍓", u"🍓"},
        {"NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TextEncoding::utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(TextEncoding::utf16ToUtf8(c.utf16), c.utf8);
    }
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(TextEncoding::utf8ToUtf16("a\xFFz"), u"a\uFFFDz");
    // Malformed input yields one U+FFFD for each rejected byte here: two for E8 A1, three for ED
    // A0 80.
    EXPECT_EQ(TextEncoding::utf8ToUtf16("\xE8\xA1"), u"\uFFFD\uFFFD") << "cut short";
    EXPECT_EQ(TextEncoding::utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD") << "overlong";
    EXPECT_EQ(TextEncoding::utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD") << "encoded surrogate";
    EXPECT_EQ(TextEncoding::utf16ToUtf8(std::u16string(1, char16_t(0xD83C))), replacement) << "lone surrogate";
}
