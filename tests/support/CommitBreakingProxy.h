/*
 * Relays bytes between database clients and a server on loopback, and cuts one connection at a
 * chosen commit. An accept thread hands each client to its own relay thread, which opens a
 * matching server connection and copies both ways. The test thread talks to them only through
 * atomic flags: arming sets one, the relay that sees the commit clears it and later sets broke_,
 * which the accept loop also reads.
 */
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 in front of a PostgreSQL server that, once armed, lets the next COMMIT
// reach the server, waits for the server to have answered it, and then breaks the connection
// without passing the answer on: the client cannot tell whether its transaction was kept. With
// refuseAfterBreak, later connections are refused too (the database "stays away").
class CommitBreakingProxy {
public:
    explicit CommitBreakingProxy(int targetPort) : target_(targetPort) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address = loopback(0);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0)
            return;
        // Binding to port 0 let the kernel choose, so the real port is read back here. If bind or
        // listen failed, port_ stays 0 and no thread starts.
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~CommitBreakingProxy() {
        // Set before the listener is shut down, so that the accept loop and the relays end. The
        // acceptor is joined first, after which relays_ can no longer grow.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        if (acceptor_.joinable()) acceptor_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::thread& relay : relays_) relay.join();
    }

    int port() const { return port_; }
    void armNextCommit(bool refuseAfterBreak = false) {
        // Stored before armed_, so a relay that sees the arming finds this choice already in
        // place.
        refuseAfterBreak_ = refuseAfterBreak;
        armed_ = true;
    }
    bool broke() const { return broke_; }

private:
    static sockaddr_in loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }

    void acceptLoop() {
        while (!stopping_) {
            int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            // broke_ is never cleared, so the refusal lasts until armNextCommit(false) is called.
            if (broke_ && refuseAfterBreak_) {
                ::close(client);
                continue;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            relays_.emplace_back([this, client] { relay(client); });
        }
    }

    void relay(int client) {
        int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(target_);
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(server);
            ::close(client);
            return;
        }
        // Length 7 takes in the terminator, so "COMMIT PREPARED" does not match.
        static const std::string commit("COMMIT", 7);  // the statement text with its NUL
        char buffer[16384];
        bool breaking = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
            pollfd fds[] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            // The 100 ms limit lets an idle relay notice stopping_. After the COMMIT, the wait
            // ends when either socket has something to report, or after 300 ms.
            if (::poll(fds, 2, breaking ? 300 : 100) < 0) break;
            if (breaking) {
                // The server has had its time to commit and answer; the answer is dropped.
                broke_ = true;
                break;
            }
            if (fds[0].revents & (POLLIN | POLLHUP)) {
                ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                ::send(server, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
                // Checked after the bytes were forwarded, so the server already has the COMMIT.
                if (armed_ && std::string(buffer, static_cast<std::size_t>(n)).find(commit) != std::string::npos) {
                    armed_ = false;
                    breaking = true;
                }
            }
            // Skipped in the pass that forwarded the COMMIT, leaving anything from the server
            // unread.
            if (!breaking && (fds[1].revents & (POLLIN | POLLHUP))) {
                ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                ::send(client, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
            }
        }
        ::close(server);
        ::close(client);
    }

    int target_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> armed_{false};
    std::atomic<bool> refuseAfterBreak_{false};
    std::atomic<bool> broke_{false};
    std::mutex mutex_;
    std::vector<std::thread> relays_;
    std::thread acceptor_;
};
