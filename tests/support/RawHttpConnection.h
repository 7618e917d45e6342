#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

// A loopback TCP connection that sends exactly the bytes it is given, for clients no HTTP
// library would be: trickling, idle, oversized or malformed. Reads are bounded in time.
class RawHttpConnection {
public:
    // A receive buffer size (bytes) keeps the kernel from taking in much of an unread answer.
    explicit RawHttpConnection(int port, std::chrono::milliseconds timeout = std::chrono::seconds(5),
                               int receiveBuffer = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ < 0) return;
        if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        timeval limit{static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        int yes = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawHttpConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawHttpConnection(const RawHttpConnection&) = delete;
    RawHttpConnection& operator=(const RawHttpConnection&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // False when the bytes could not all be sent (the server closed, or the time ran out).
    bool send(const std::string& bytes) {
        std::size_t sent = 0;
        while (fd_ >= 0 && sent < bytes.size()) {
            ssize_t count = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0) return false;
            sent += static_cast<std::size_t>(count);
        }
        return fd_ >= 0;
    }
    // One answer: its head and as much body as its Content-Length says (skipping any
    // "100 Continue" before it unless asked for), or what came before the connection closed or
    // the time ran out.
    std::string readAnswer(bool skipContinue = true) {
        while (true) {
            std::size_t headEnd = buffer_.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                std::string head = buffer_.substr(0, headEnd + 4);
                if (skipContinue && head.rfind("HTTP/1.1 100", 0) == 0) {
                    buffer_.erase(0, headEnd + 4);
                    continue;
                }
                std::size_t length = 0;
                std::size_t at = head.find("Content-Length: ");
                if (at != std::string::npos) length = std::strtoul(head.c_str() + at + 16, nullptr, 10);
                if (buffer_.size() >= headEnd + 4 + length) {
                    std::string answer = buffer_.substr(0, headEnd + 4 + length);
                    buffer_.erase(0, answer.size());
                    return answer;
                }
            }
            if (!receive()) {
                std::string rest;
                rest.swap(buffer_);
                return rest;
            }
        }
    }
    // Waits for the first bytes of an answer (kept for readAnswer); false when none came in time.
    bool answerBegins() { return !buffer_.empty() || receive(); }
    // True when the server closed the connection (end of stream) within the time out.
    bool closedByServer() {
        while (receive()) {}
        return closed_;
    }
    static int statusOf(const std::string& answer) {
        return answer.rfind("HTTP/1.", 0) == 0 && answer.size() > 12 ? std::atoi(answer.c_str() + 9) : 0;
    }

private:
    bool receive() {
        if (fd_ < 0 || closed_) return false;
        char chunk[16384];
        ssize_t count = recv(fd_, chunk, sizeof chunk, 0);
        if (count == 0 || (count < 0 && errno == ECONNRESET)) closed_ = true;
        if (count <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(count));
        return true;
    }

    int fd_ = -1;
    bool closed_ = false;
    std::string buffer_;
};
