#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Where an HTTP/1.1 request that is still arriving ends, decided on its bytes so far, so that a
// whole request is in memory before anyone works on it and no request grows past the limits while
// it arrives: the head (request line and headers) and the body, framed by Content-Length or
// chunked. Feed it the connection's buffer each time bytes arrive; it resumes where it stopped.
class RequestFraming {
public:
    struct Limits {
        std::size_t maxHeadBytes = 16 * 1024;
        std::size_t maxBodyBytes = 1024 * 1024;
    };
    enum class State { Incomplete, Complete, Refused };
    struct Verdict {
        State state = State::Incomplete;
        std::size_t length = 0;  // Complete: the request's bytes at the buffer's start
        int status = 0;          // Refused: the HTTP status to answer
        const char* reason = ""; // Refused: why, for the log
    };

    explicit RequestFraming(Limits limits) : limits_(limits) {}

    // `buffer` starts with the request and holds every byte received since; it only grows
    // between calls until reset().
    Verdict feed(std::string_view buffer);
    // Ready for the next request on the connection.
    void reset();
    // Known once the head is complete: the client waits for "100 Continue" before its body.
    bool expectsContinue() const { return expectsContinue_; }
    // The head is complete and a body is still to come.
    bool awaitsBody() const { return headLength_ > 0 && !done_; }
    // Once the head is complete: its bytes at the buffer's start (0 before).
    std::size_t headLength() const { return headLength_; }
    // Set once the head is complete: the request line's target (path and query).
    const std::string& target() const { return target_; }

private:
    enum class Body { None, Length, Chunked };
    Verdict refuse(int status, const char* reason);
    Verdict readHead(std::string_view buffer);
    Verdict readChunks(std::string_view buffer);

    Limits limits_;
    std::size_t headLength_ = 0;  // 0 while the head is incomplete
    std::size_t scanned_ = 0;     // the head's bytes searched for its end so far
    Body body_ = Body::None;
    std::size_t contentLength_ = 0;
    std::size_t chunkAt_ = 0;      // chunked: the next chunk line's place in the buffer
    std::size_t bodyBytes_ = 0;    // chunked: data bytes so far
    bool inTrailers_ = false;
    bool expectsContinue_ = false;
    bool done_ = false;
    std::string target_;
};
