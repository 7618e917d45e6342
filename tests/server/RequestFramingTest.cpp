/*
 * Feeds raw HTTP/1.1 request bytes to a RequestFraming and checks its verdict: complete at a given
 * length, still incomplete, or refused with a status. A table of requests goes through two
 * feeders, one giving all the bytes at once and one giving growing prefixes, and both must reach
 * the same verdict. A second test keeps one framing over two requests, with a reset between them.
 */
#include <gtest/gtest.h>

#include "server/RequestFraming.h"

namespace {

using State = RequestFraming::State;

struct Case {
    const char* name;
    std::string bytes;
    State state;
    std::size_t length;  // Complete: the request's bytes (0: all of them); Refused: the status
};

// The blank line that ends the head is added here, so a header passed in must bring its own line
// end.
std::string head(const std::string& headers) { return "POST /service HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n"; }

// 256 bytes of head and 100 of body: the 300-byte header lines below break the first (431), a
// Content-Length of 101 the second (413).
const RequestFraming::Limits kLimits{256, 100};

std::vector<Case> cases() {
    std::string chunked = head("Transfer-Encoding: chunked\r\n");
    // Chunk sizes are hexadecimal and add up: 40 is 64 bytes, so the second 40 announces 128 in
    // all, over 100, and is refused before its data arrives.
    return {
        {"no body", "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", State::Complete, 0},
        {"a body by its length", head("Content-Length: 5\r\n") + "hello", State::Complete, 0},
        {"a body still arriving", head("Content-Length: 5\r\n") + "hel", State::Incomplete, 0},
        {"a head still arriving", "POST /service HTTP/1.1\r\nHost:", State::Incomplete, 0},
        {"the next request behind it is not its", head("") + "GET / HTTP/1.1\r\n", State::Complete, head("").size()},
        {"chunks and a trailer", chunked + "5;x=1\r\nhello\r\n0\r\nX-T: 1\r\n\r\n", State::Complete, 0},
        {"chunks still arriving", chunked + "5\r\nhel", State::Incomplete, 0},
        {"a length over the limit", head("Content-Length: 101\r\n"), State::Refused, 413},
        {"chunks over the limit", chunked + "40\r\n" + std::string(64, 'a') + "\r\n40\r\n", State::Refused, 413},
        {"a huge chunk size", chunked + "ffffffffff\r\n", State::Refused, 400},
        {"headers over the limit", head("X-Pad: " + std::string(300, 'p') + "\r\n"), State::Refused, 431},
        {"an endless header line", "GET / HTTP/1.1\r\nX: " + std::string(300, 'p'), State::Refused, 431},
        {"two lengths", head("Content-Length: 1\r\nContent-Length: 2\r\n"), State::Refused, 400},
        {"a length that is no number", head("Content-Length: 1x\r\n"), State::Refused, 400},
        {"length and chunked", head("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n"), State::Refused, 400},
        {"another transfer coding", head("Transfer-Encoding: gzip, chunked\r\n"), State::Refused, 501},
        {"a folded header", head("X-A: 1\r\n  folded\r\n"), State::Refused, 400},
        {"no request line", "\r\n\r\n", State::Refused, 400},
        {"a chunk longer than its size", chunked + "2\r\nabc\r\n", State::Refused, 400},
    };
}

RequestFraming::Verdict feedWhole(const std::string& bytes) { return RequestFraming(kLimits).feed(bytes); }

// The same bytes arriving one at a time: the framing resumes, and decides the same.
RequestFraming::Verdict feedByteByByte(const std::string& bytes) {
    RequestFraming framing(kLimits);
    RequestFraming::Verdict verdict;
    for (std::size_t size = 1; size <= bytes.size(); ++size) {
        // Each call gets the request from its first byte on, not just the new byte, so the
        // verdict's length counts from the start.
        verdict = framing.feed(std::string_view(bytes).substr(0, size));
        if (verdict.state != State::Incomplete) break;
    }
    return verdict;
}

} // namespace

TEST(RequestFraming, FindsWhereARequestEndsAndRefusesWhatBreaksTheLimits) {
    for (const Case& c : cases()) {
        for (auto feed : {feedWhole, feedByteByByte}) {
            RequestFraming::Verdict verdict = feed(c.bytes);
            EXPECT_EQ(verdict.state, c.state) << c.name;
            if (c.state == State::Complete) {
                // Only the case with a second request behind it names a length, as the verdict
                // must stop short of the input there.
                EXPECT_EQ(verdict.length, c.length ? c.length : c.bytes.size()) << c.name;
            } else if (c.state == State::Refused) {
                EXPECT_EQ(verdict.status, static_cast<int>(c.length)) << c.name;
            }
        }
    }
}

TEST(RequestFraming, KnowsAClientWaitsForContinueAndStartsAfreshAfterReset) {
    RequestFraming framing(kLimits);
    std::string expecting = head("Content-Length: 3\r\nExpect: 100-continue\r\n");
    EXPECT_EQ(framing.feed(expecting).state, State::Incomplete);
    EXPECT_TRUE(framing.awaitsBody());
    EXPECT_TRUE(framing.expectsContinue());
    EXPECT_EQ(framing.target(), "/service");
    EXPECT_EQ(framing.feed(expecting + "abc").state, State::Complete);
    framing.reset();
    EXPECT_FALSE(framing.expectsContinue());
    // 21 bytes of request line and two line ends make 25.
    EXPECT_EQ(framing.feed("GET /metrics HTTP/1.1\r\n\r\n").length, 25u);
    EXPECT_EQ(framing.target(), "/metrics");
}
