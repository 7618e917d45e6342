/*
 * Finds where one HTTP request ends in a buffer that grows as bytes arrive. Each feed must get the
 * buffer from the request's first byte, not just the new bytes, because scanned_, headLength_ and
 * chunkAt_ are offsets into it. readHead checks the head and chooses how the body is measured;
 * feed then waits for a body of known length or lets readChunks walk it. An empty Verdict asks for
 * more bytes, and reset must come before the next request.
 */
#include "server/RequestFraming.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kMaxChunkLineBytes = 1024;

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view trimmed(std::string_view text) {
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    std::size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end + 1 - start);
}

// A whole decimal number that fits comfortably; none for anything else.
bool parseLength(std::string_view text, std::size_t& value) {
    // Fifteen digits stay below 10^15, so the value cannot overflow a 64-bit size.
    if (text.empty() || text.size() > 15) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

} // namespace

void RequestFraming::reset() { *this = RequestFraming(limits_); }

RequestFraming::Verdict RequestFraming::refuse(int status, const char* reason) {
    Verdict verdict;
    verdict.state = State::Refused;
    verdict.status = status;
    verdict.reason = reason;
    return verdict;
}

RequestFraming::Verdict RequestFraming::feed(std::string_view buffer) {
    if (headLength_ == 0) {
        Verdict head = readHead(buffer);
        // readHead returns an empty Verdict both for an unfinished head and for an accepted one;
        // headLength_ tells the two apart.
        if (head.state == State::Refused || headLength_ == 0) return head;
    }
    if (body_ == Body::None) return {State::Complete, headLength_, 0, ""};
    if (body_ == Body::Length) {
        if (buffer.size() - headLength_ < contentLength_) return {};
        done_ = true;
        return {State::Complete, headLength_ + contentLength_, 0, ""};
    }
    return readChunks(buffer);
}

RequestFraming::Verdict RequestFraming::readHead(std::string_view buffer) {
    // The four-byte ending may be split between two calls: after 100 scanned bytes the search goes
    // on from 97, so the last three old bytes can still be part of it.
    std::size_t from = scanned_ >= 3 ? scanned_ - 3 : 0;
    std::size_t end = buffer.find("\r\n\r\n", from);
    // Once the end is found the buffer may hold body bytes too, so the head's own length is tested
    // and not the buffer's.
    if (end == std::string_view::npos ? buffer.size() > limits_.maxHeadBytes : end + 4 > limits_.maxHeadBytes)
        return refuse(431, "its headers are too long");
    if (end == std::string_view::npos) {
        scanned_ = buffer.size();
        return {};
    }
    std::string_view head = buffer.substr(0, end + 2);  // every line with its CRLF
    std::size_t lineEnd = head.find(kLineEnd);
    std::string_view requestLine = head.substr(0, lineEnd);
    std::size_t space = requestLine.find(' ');
    std::size_t lastSpace = requestLine.rfind(' ');
    // "GET /a HTTP/1.1" has its spaces at 3 and 6, so the target is the two characters from 4. A
    // line with a single space has no target between two spaces and is refused.
    if (space == 0 || space == std::string_view::npos || lastSpace == space ||
        requestLine.substr(lastSpace + 1).substr(0, 5) != "HTTP/")
        return refuse(400, "its request line is malformed");
    target_ = std::string(requestLine.substr(space + 1, lastSpace - space - 1));

    bool hasLength = false;
    bool chunked = false;
    for (std::size_t at = lineEnd + 2; at < head.size();) {
        std::size_t next = head.find(kLineEnd, at);
        std::string_view line = head.substr(at, next - at);
        at = next + 2;
        std::size_t colon = line.find(':');
        // A folded line (leading space) or a line without a name would frame differently
        // elsewhere: refused rather than guessed.
        if (colon == std::string_view::npos || colon == 0 || line[0] == ' ' || line[0] == '\t')
            return refuse(400, "a header line is malformed");
        std::string name = lower(trimmed(line.substr(0, colon)));
        std::string_view value = trimmed(line.substr(colon + 1));
        if (name == "content-length") {
            std::size_t length = 0;
            if (!parseLength(value, length) || (hasLength && length != contentLength_))
                return refuse(400, "its Content-Length is not one whole number");
            hasLength = true;
            contentLength_ = length;
        } else if (name == "transfer-encoding") {
            if (lower(value) != "chunked" || chunked) return refuse(501, "its Transfer-Encoding is not chunked");
            chunked = true;
        } else if (name == "expect") {
            expectsContinue_ = lower(value) == "100-continue";
        }
    }
    if (chunked && hasLength) return refuse(400, "it has both Content-Length and Transfer-Encoding");
    // A chunked body has no length to test yet; readChunks checks it chunk by chunk.
    if (hasLength && contentLength_ > limits_.maxBodyBytes) return refuse(413, "its body is too large");
    // Set only after the checks above, because a nonzero value tells feed that the head is
    // accepted.
    headLength_ = end + 4;
    chunkAt_ = headLength_;
    body_ = chunked ? Body::Chunked : hasLength && contentLength_ > 0 ? Body::Length : Body::None;
    if (body_ == Body::None) done_ = true;
    return {};
}

// Goes on from chunkAt_, which moves only past whole chunks and lines. For the body
// "4\r\nWiki\r\n0\r\n\r\n" it goes 0, 9, 12, 14 from the body's start, and 14 is the body's raw
// length.
RequestFraming::Verdict RequestFraming::readChunks(std::string_view buffer) {
    // Chunk lines and trailers cost bytes too: the raw body may not grow far beyond its data.
    if (buffer.size() - headLength_ > 2 * limits_.maxBodyBytes + limits_.maxHeadBytes)
        return refuse(413, "its body is too large");
    while (true) {
        std::size_t lineEnd = buffer.find(kLineEnd, chunkAt_);
        if (lineEnd == std::string_view::npos) {
            if (buffer.size() - chunkAt_ > kMaxChunkLineBytes) return refuse(400, "a chunk line is too long");
            return {};
        }
        std::string_view line = buffer.substr(chunkAt_, lineEnd - chunkAt_);
        if (inTrailers_) {
            chunkAt_ = lineEnd + 2;
            if (line.empty()) {
                done_ = true;
                return {State::Complete, chunkAt_, 0, ""};
            }
            continue;
        }
        std::string_view digits = trimmed(line.substr(0, line.find(';')));
        // Eight hex digits are at most FFFFFFFF, which fits an unsigned long, so stoul below
        // cannot throw.
        if (digits.empty() || digits.size() > 8 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) {
                return std::isxdigit(c) != 0;
            }))
            return refuse(400, "a chunk size is malformed");
        std::size_t size = std::stoul(std::string(digits), nullptr, 16);
        // The subtraction cannot wrap: bodyBytes_ grows only by sizes that passed this test, so it
        // stays within the limit.
        if (size > limits_.maxBodyBytes - bodyBytes_) return refuse(413, "its body is too large");
        if (size == 0) {
            inTrailers_ = true;
            chunkAt_ = lineEnd + 2;
            continue;
        }
        std::size_t dataEnd = lineEnd + 2 + size;
        // chunkAt_ stays at the size line, so the next call reads that line again with more data
        // behind it.
        if (buffer.size() < dataEnd + 2) return {};
        if (buffer.substr(dataEnd, 2) != kLineEnd) return refuse(400, "a chunk does not end where its size says");
        bodyBytes_ += size;
        chunkAt_ = dataEnd + 2;
    }
}
