#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace httplib {
class ThreadPool;
}
class RepeatedLog;
class RoutingServer;

// The connections of the HTTP server, event-driven: one thread waits on every socket (epoll),
// reads each request whole within the limits while it arrives, and only then hands it to a
// worker, which writes its answer into memory; the same thread sends it as the client takes it.
// So an idle, trickling or slowly reading client costs a socket and a few kilobytes, never a
// worker, and the players' requests are answered beside thousands of such clients. Deadlines:
// a request must arrive whole within the router's read time-out (else 408), an answer must be
// taken within its write time-out, a connection idles at most its keep-alive time-out. Beyond
// maxConnections the longest idle connection is closed for a new one.
class HttpFront {
public:
    struct Limits {
        int workers = 64;
        std::size_t maxConnections = 10000;
        std::size_t maxHeadBytes = 16 * 1024;
        // Answers are made whole in memory: beyond this many bytes waiting for their clients,
        // the client that has taken longest to take its answer is cut off.
        std::size_t maxUnsentBytes = 256 * 1024 * 1024;
    };
    // Told about every answered request (on the front's thread): its target, HTTP status, the
    // seconds from its last byte in to its answer, and whether the front refused it unhandled.
    using Observer = std::function<void(const std::string& target, int status, double seconds, bool refused)>;

    HttpFront(RoutingServer& router, Limits limits, RepeatedLog& log);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Binds the address exclusively (port 0: a free one). False with the reason when it cannot:
    // a port another server holds is refused, never shared.
    bool listen(const std::string& host, int port, std::string& error);
    int port() const { return port_; }
    void setObserver(Observer observer) { observer_ = std::move(observer); }
    // Serves on threads of its own until stop().
    void start();
    void stop();
    bool isRunning() const { return thread_.joinable() && !stopping_; }
    int openConnections() const { return open_; }

private:
    // Idle between requests, Receiving one, Working (a worker has it), Sending its answer,
    // Draining what a refused client still sends before closing.
    enum class Phase { Idle, Receiving, Working, Sending, Draining };
    struct Connection;
    struct Finished {
        std::uint64_t id;
        std::string answer;
        bool close;
        std::string target;
        double seconds;
    };
    using Clock = std::chrono::steady_clock;

    void run();
    void accept();
    void onEvents(Connection& connection, std::uint32_t events);
    void receive(Connection& connection);
    void frame(Connection& connection);
    void dispatch(Connection& connection, std::size_t length);
    void collectFinished();
    void flush(Connection& connection);
    void refuse(Connection& connection, int status, const std::string& why);
    void watch(Connection& connection);
    void queue(Connection& connection, const std::string& bytes);
    void close(std::uint64_t id);
    void sweep(Clock::time_point now);
    bool closeLongestIdle();
    bool closeLongestSending();
    // The connection in that phase the longest; false when there is none.
    bool oldestIn(Phase phase, std::uint64_t& id) const;
    void report(int status, const std::string& target, double seconds, bool refused);

    RoutingServer& router_;
    Limits limits_;
    RepeatedLog& log_;
    Observer observer_;
    int listener_ = -1;
    int epoll_ = -1;
    int wake_ = -1;  // eventfd: workers' answers are ready
    int port_ = 0;
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections_;
    std::uint64_t nextId_ = 2;  // 0: the listener, 1: the wake-up
    Clock::time_point acceptPausedUntil_{};
    std::mutex finishedMutex_;
    std::vector<Finished> finished_;
    std::unique_ptr<httplib::ThreadPool> workers_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> open_{0};
    std::size_t unsent_ = 0;  // bytes queued for clients and not yet sent
};
