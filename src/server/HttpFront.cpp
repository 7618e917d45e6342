/*
 * Runs HTTP connections as state machines on one epoll thread and passes complete requests to a
 * worker pool. Bytes go from receive through frame to dispatch; a worker's answer comes back
 * through finished_ and the eventfd to collectFinished, and flush sends it and returns the
 * connection to Idle or starts draining it. The connection map, the phases and unsent_ belong to
 * the front's thread while it runs; workers share only the mutex-guarded finished_ list and the
 * wake-up. listen must succeed before start has any effect. Many methods may destroy the
 * connection they are given, so callers look it up again by id before using it further.
 */
#include "server/HttpFront.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/platform/Log.h"
#include "server/BufferedStream.h"
#include "server/RepeatedLog.h"
#include "server/RequestFraming.h"
#include "server/RoutingServer.h"

namespace {

// These ids share the epoll data field with connection ids, which count up and are not reused, so
// a late event or answer for a closed connection finds no entry instead of reaching a newer one.
constexpr std::uint64_t kListenerId = 0;
constexpr std::uint64_t kWakeId = 1;
constexpr int kBacklog = 1024;
constexpr std::size_t kReadChunk = 64 * 1024;
// After a refusal the rest of what the client sends is read and dropped for a moment, so that
// closing does not reset the connection before the client has read why.
constexpr std::chrono::seconds kDrainTime{2};
// While accepting fails, the waiting connection keeps the level-triggered listener ready; without
// a pause the loop would spin on it.
constexpr std::chrono::milliseconds kAcceptPause{100};
// Bounds each wait, so deadlines are still checked when no socket has anything to report.
constexpr std::chrono::milliseconds kTick{50};

const char* reasonPhrase(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

std::string plainAnswer(int status, const std::string& text) {
    // The newline is added before the size is taken, so "busy" is announced as 5 bytes.
    std::string body = text + "\n";
    return "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// "HTTP/1.1 200 OK..." → 200; 0 when it is not a status line.
int statusOf(const std::string& answer) {
    // Twelve characters is the length of "HTTP/1.1 200", enough for the version, the space and a
    // three-digit status.
    if (answer.size() < 12 || answer.compare(0, 5, "HTTP/") != 0) return 0;
    std::size_t space = answer.find(' ');
    return space == std::string::npos ? 0 : std::atoi(answer.c_str() + space + 1);
}

// The front answers "Expect: 100-continue" itself; the header is taken out so the request's
// handling does not answer it a second time.
void dropExpect(std::string& request, std::size_t headLength) {
    // The search starts behind the request line and stops at the end of the head, so a body line
    // that happens to begin with "expect:" is left alone.
    for (std::size_t at = request.find("\r\n") + 2; at < headLength;) {
        std::size_t end = request.find("\r\n", at);
        if (end == std::string::npos || end == at) return;
        if (end - at >= 7 && strncasecmp(request.c_str() + at, "expect:", 7) == 0) {
            // The line goes together with its CRLF, so the headers before and after it still join
            // correctly.
            request.erase(at, end + 2 - at);
            return;
        }
        at = end + 2;
    }
}

void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

} // namespace

// Owns its socket: erasing the map entry destroys this object and closes the descriptor. Workers
// receive copies of what they need and never a pointer to it.
struct HttpFront::Connection {
    Connection(int socket, std::uint64_t id, RequestFraming::Limits limits) : fd(socket), id(id), framing(limits) {}
    ~Connection() { ::close(fd); }

    int fd;
    std::uint64_t id;
    std::string peer;
    int peerPort = 0;
    std::string local;
    int localPort = 0;
    // Bytes received but not yet dispatched; behind a complete request it may already hold the
    // start of the next one.
    std::string in;
    std::string out;
    // Offset into out. The difference between out's size and this is the connection's share of
    // unsent_.
    std::size_t sent = 0;
    RequestFraming framing;
    Phase phase = Phase::Idle;
    // When the current phase began. It is set at every phase change, because both the deadlines
    // and the choice of the oldest connection are measured from it.
    Clock::time_point since = Clock::now();
    std::size_t served = 0;
    bool closeAfterSending = false;
    bool continueSent = false;
    bool watched = true;  // in the epoll set
    // The events epoll was last told to report, which must match the registration made in accept;
    // watch compares against it to skip needless system calls.
    std::uint32_t interest = EPOLLIN;
};

HttpFront::HttpFront(RoutingServer& router, Limits limits, RepeatedLog& log)
    : router_(router), limits_(limits), log_(log) {}

HttpFront::~HttpFront() {
    // Joins the thread and ends the workers first, since both use the descriptors closed below.
    stop();
    if (listener_ >= 0) ::close(listener_);
    if (epoll_ >= 0) ::close(epoll_);
    if (wake_ >= 0) ::close(wake_);
}

bool HttpFront::listen(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (int failed = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); failed != 0) {
        error = "cannot resolve " + host + ": " + gai_strerror(failed);
        return false;
    }
    // Frees the address list on every return from here on. Only its first entry is used for
    // binding.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, &freeaddrinfo);
    int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("cannot make a socket: ") + std::strerror(errno);
        return false;
    }
    // Only SO_REUSEADDR (a restart binds at once); never SO_REUSEPORT, with which a second server
    // would share the port and take half the players.
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, kBacklog) != 0) {
        // Saved at once, because closing the socket may overwrite errno.
        int why = errno;
        ::close(fd);
        error = why == EADDRINUSE ? "port " + service + " on " + host + " is already in use (is another server running?)"
                                  : "cannot listen on " + host + " port " + service + ": " + std::strerror(why);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    // Asks the kernel for the address really bound: with port 0 this is the only way to learn
    // which port was chosen.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    std::string ip;
    addressOf(bound, ip, port_);
    listener_ = fd;
    return true;
}

void HttpFront::start() {
    // A second start, or one without a successful listen, does nothing.
    if (thread_.joinable() || listener_ < 0) return;
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kListenerId;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &event);
    event.data.u64 = kWakeId;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
    // The pool must exist before the thread does, as the loop may dispatch a request as soon as it
    // runs.
    workers_ = std::make_unique<httplib::ThreadPool>(limits_.workers);
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void HttpFront::stop() {
    if (!thread_.joinable()) return;
    // Set before the wake-up is written, so the loop finds it true when epoll_wait returns.
    stopping_ = true;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof one);
    // The loop ends before the pool is taken down, because dispatch enqueues into it. Workers
    // still running touch only the router, finished_ and the eventfd, all of which are still
    // there.
    thread_.join();
    // Requests still being handled finish into answers nobody sends.
    workers_->shutdown();
    workers_.reset();
    connections_.clear();
    open_ = 0;
    unsent_ = 0;
}

void HttpFront::run() {
    std::vector<epoll_event> events(512);
    Clock::time_point lastSweep = Clock::now();
    while (!stopping_) {
        int count = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()),
                               static_cast<int>(kTick.count()));
        for (int i = 0; i < count && !stopping_; ++i) {
            // An earlier event of the same batch may have closed this connection, so events carry
            // an id to look up and not a pointer.
            std::uint64_t id = events[i].data.u64;
            if (id == kListenerId) accept();
            else if (id == kWakeId) collectFinished();
            else if (auto found = connections_.find(id); found != connections_.end())
                onEvents(*found->second, events[i].events);
        }
        Clock::time_point now = Clock::now();
        // Keeps the walk over all connections to once per tick, even when events arrive without a
        // break.
        if (now - lastSweep >= kTick) {
            sweep(now);
            lastSweep = now;
        }
    }
}

void HttpFront::accept() {
    while (true) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return;
            if (errno == EMFILE || errno == ENFILE) {
                log_.warning("front: open files", "server: no file descriptor left for a new connection; the"
                                                  " longest idle one is closed (raise ulimit -n?)");
                // Closing an idle connection frees a descriptor, so the accept is tried again at
                // once; with none idle, accepting pauses.
                if (closeLongestIdle()) continue;
            } else {
                log_.warning("front: accept", std::string("server: accepting a connection failed: ") + std::strerror(errno));
            }
            // Left in the kernel's queue for a moment.
            acceptPausedUntil_ = Clock::now() + kAcceptPause;
            // The event mask stays 0: the listener remains registered but reports no new
            // connections until sweep restores EPOLLIN.
            epoll_event event{};
            event.data.u64 = kListenerId;
            epoll_ctl(epoll_, EPOLL_CTL_MOD, listener_, &event);
            return;
        }
        // At the limit an idle connection makes room; only when none is idle is the newcomer
        // turned away.
        if (connections_.size() >= limits_.maxConnections && !closeLongestIdle()) {
            log_.warning("front: full", "server: every connection is busy; a new one is refused with 503");
            std::string answer = plainAnswer(503, "the server is busy; try again");
            // Tried once on a non-blocking socket, so a refused client cannot hold up the loop.
            // MSG_NOSIGNAL turns a broken connection into an error instead of a SIGPIPE.
            [[maybe_unused]] ssize_t written = send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(fd);
            continue;
        }
        int yes = 1;
        // Without this, a small piece of an answer could be held back until the client
        // acknowledges the piece before it.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        std::uint64_t id = nextId_++;
        auto connection = std::make_unique<Connection>(
            fd, id, RequestFraming::Limits{limits_.maxHeadBytes, router_.maxBodyBytes()});
        addressOf(address, connection->peer, connection->peerPort);
        sockaddr_storage local{};
        socklen_t localLength = sizeof local;
        // Read per connection, since a listener bound to a wildcard address can be reached through
        // several local addresses.
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength);
        addressOf(local, connection->local, connection->localPort);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = id;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
        connections_.emplace(id, std::move(connection));
        open_ = static_cast<int>(connections_.size());
    }
}

void HttpFront::onEvents(Connection& connection, std::uint32_t events) {
    std::uint64_t id = connection.id;
    if (connection.phase == Phase::Working) {
        // A client gone while its request is handled: its answer is dropped when it comes.
        if (events & (EPOLLHUP | EPOLLERR)) {
            // epoll reports hang-ups and errors even with an empty mask, so a dead socket left in
            // the set would wake the loop over and over. The entry stays in the map until its
            // answer arrives, and collectFinished closes it then.
            epoll_ctl(epoll_, EPOLL_CTL_DEL, connection.fd, nullptr);
            connection.watched = false;
        }
        return;
    }
    if (events & EPOLLERR) return close(id);
    if (events & EPOLLOUT) {
        flush(connection);
        // flush closes the connection when sending fails, and the reference would then point to a
        // destroyed object.
        if (!connections_.count(id)) return;
    }
    if (events & (EPOLLIN | EPOLLHUP)) receive(connection);
}

void HttpFront::receive(Connection& connection) {
    std::uint64_t id = connection.id;
    char chunk[kReadChunk];
    while (true) {
        ssize_t count = recv(connection.fd, chunk, sizeof chunk, 0);
        if (count > 0) {
            // Draining still reads, so the kernel's buffer empties, but keeps nothing.
            if (connection.phase == Phase::Draining) continue;
            connection.in.append(chunk, static_cast<std::size_t>(count));
            // Framing refuses long before this; it bounds what one read loop may take in.
            if (connection.in.size() > 2 * router_.maxBodyBytes() + 2 * limits_.maxHeadBytes + kReadChunk) break;
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (count < 0 && errno == EINTR) continue;
        return close(id);  // the client closed (or the connection broke)
    }
    if (connection.phase != Phase::Draining) frame(connection);
}

void HttpFront::frame(Connection& connection) {
    // While a request is being handled or answered, further bytes wait in the buffer; flush calls
    // here again once the connection is Idle.
    if (connection.in.empty() || (connection.phase != Phase::Idle && connection.phase != Phase::Receiving)) return;
    if (connection.phase == Phase::Idle) {
        connection.phase = Phase::Receiving;
        // The clock starts with the first bytes and is not restarted by later ones, so sending one
        // byte at a time does not extend the read deadline.
        connection.since = Clock::now();
    }
    // The framing is given the whole buffer each time, not just the newly received part.
    RequestFraming::Verdict verdict = connection.framing.feed(connection.in);
    if (verdict.state == RequestFraming::State::Refused)
        return refuse(connection, verdict.status, verdict.reason);
    if (verdict.state == RequestFraming::State::Complete) return dispatch(connection, verdict.length);
    if (connection.framing.awaitsBody() && connection.framing.expectsContinue() && !connection.continueSent) {
        // Remembered so that later pieces of the same body do not bring out a second interim
        // answer; collectFinished clears it for the next request.
        connection.continueSent = true;
        queue(connection, "HTTP/1.1 100 Continue\r\n\r\n");
        flush(connection);
    }
}

void HttpFront::dispatch(Connection& connection, std::size_t length) {
    // Takes exactly one request: with 300 bytes buffered and a length of 200, the last 100 stay
    // for the next round.
    std::string request = connection.in.substr(0, length);
    connection.in.erase(0, length);
    dropExpect(request, connection.framing.headLength());
    std::string target = connection.framing.target();
    connection.phase = Phase::Working;
    connection.since = Clock::now();
    ++connection.served;
    // In the Working phase this drops the read interest, so a client that keeps sending fills the
    // kernel's buffers and not this process's memory.
    watch(connection);
    // The current request is already counted: with a limit of 100, the hundredth is still answered
    // and then the connection closes.
    bool closeConnection = connection.served >= router_.requestsPerConnection() || stopping_;
    // Everything is captured by value or moved, with only the id to lead back, because the
    // connection may be gone before the worker finishes.
    workers_->enqueue([this, id = connection.id, request = std::move(request), target = std::move(target),
                       peer = connection.peer, peerPort = connection.peerPort, local = connection.local,
                       localPort = connection.localPort, closeConnection]() mutable {
        Clock::time_point started = Clock::now();
        // The stream only views the request text, which the lambda owns and must not change while
        // serving.
        BufferedStream stream(request, peer, peerPort, local, localPort);
        bool closed = false;
        router_.serve(stream, closeConnection, closed);
        double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        {
            std::lock_guard<std::mutex> lock(finishedMutex_);
            finished_.push_back({id, std::move(stream.answer()), closed || closeConnection, std::move(target), seconds});
        }
        // Written after the answer is in the list, so the front's thread finds it there when it
        // wakes.
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof one);
    });
}

void HttpFront::collectFinished() {
    std::uint64_t count = 0;
    // One read resets the eventfd's counter however many workers wrote to it. It comes before the
    // swap, so an answer added after the swap leaves a new wake-up behind.
    [[maybe_unused]] ssize_t read = ::read(wake_, &count, sizeof count);
    std::vector<Finished> finished;
    {
        std::lock_guard<std::mutex> lock(finishedMutex_);
        // Taking the whole list at once keeps the lock short; workers are not held up while
        // answers are sent.
        finished.swap(finished_);
    }
    for (Finished& done : finished) {
        report(statusOf(done.answer), done.target, done.seconds, false);
        auto found = connections_.find(done.id);
        if (found == connections_.end()) continue;
        Connection& connection = *found->second;
        if (!connection.watched) {
            close(done.id);
            continue;
        }
        queue(connection, done.answer);
        connection.closeAfterSending = done.close;
        connection.phase = Phase::Sending;
        connection.since = Clock::now();
        // Must precede the flush, which may go straight on to frame a pipelined request with this
        // same framing.
        connection.framing.reset();
        connection.continueSent = false;
        flush(connection);
    }
    // Each cut-off subtracts that client's unsent bytes. The loop ends below the limit or when no
    // connection is left in Sending.
    while (unsent_ > limits_.maxUnsentBytes && closeLongestSending()) {}
}

void HttpFront::flush(Connection& connection) {
    while (connection.sent < connection.out.size()) {
        ssize_t count = send(connection.fd, connection.out.data() + connection.sent,
                             connection.out.size() - connection.sent, MSG_NOSIGNAL);
        if (count > 0) {
            connection.sent += static_cast<std::size_t>(count);
            unsent_ -= static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        // Unsent bytes remain, so watch asks for EPOLLOUT and sending resumes from the same
        // offset.
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return watch(connection);
        return close(connection.id);
    }
    connection.out.clear();
    connection.sent = 0;
    // An interim "100 Continue" is sent while still Receiving and must not end that phase.
    if (connection.phase == Phase::Sending) {
        if (connection.closeAfterSending) {
            // Closing only the sending side lets the client see the end of the answer while its
            // remaining bytes can still be read.
            shutdown(connection.fd, SHUT_WR);
            connection.phase = Phase::Draining;
            connection.since = Clock::now();
            connection.in.clear();
        } else {
            connection.phase = Phase::Idle;
            connection.since = Clock::now();
        }
    }
    // Done before the next request is framed, since framing may change the phase again or even
    // destroy the connection.
    watch(connection);
    // A request sent right behind the last one (pipelined) is already here.
    if (connection.phase == Phase::Idle && !connection.in.empty()) frame(connection);
}

void HttpFront::refuse(Connection& connection, int status, const std::string& why) {
    log_.warning("front: refused " + std::to_string(status), "server: a request from " + connection.peer +
                                                                 " refused with " + std::to_string(status) + ": " + why);
    report(status, connection.framing.target(), 0, true);
    // After a refusal there is no known start of a next request, so whatever is buffered is
    // dropped. The connection may no longer exist when this method returns.
    connection.in.clear();
    queue(connection, plainAnswer(status, "request refused: " + why));
    connection.closeAfterSending = true;
    connection.phase = Phase::Sending;
    connection.since = Clock::now();
    flush(connection);
}

void HttpFront::watch(Connection& connection) {
    if (!connection.watched) return;
    std::uint32_t interest = 0;
    // Reading stops while a request is handled or answered, which limits how far a client can send
    // ahead.
    if (connection.phase != Phase::Working && connection.phase != Phase::Sending) interest |= EPOLLIN;
    if (connection.sent < connection.out.size()) interest |= EPOLLOUT;
    if (interest == connection.interest) return;
    connection.interest = interest;
    epoll_event event{};
    event.events = interest;
    event.data.u64 = connection.id;
    epoll_ctl(epoll_, EPOLL_CTL_MOD, connection.fd, &event);
}

void HttpFront::queue(Connection& connection, const std::string& bytes) {
    // Every byte added here is taken off unsent_ again by flush when sent or by close when
    // abandoned; out must not grow any other way.
    connection.out += bytes;
    unsent_ += bytes.size();
}

void HttpFront::close(std::uint64_t id) {
    auto found = connections_.find(id);
    if (found == connections_.end()) return;
    // With 1000 bytes queued and 400 sent, 600 leave the total. This has to be read before the
    // entry is erased.
    unsent_ -= found->second->out.size() - found->second->sent;
    connections_.erase(found);
    open_ = static_cast<int>(connections_.size());
}

bool HttpFront::closeLongestIdle() {
    std::uint64_t id = 0;
    if (!oldestIn(Phase::Idle, id)) return false;
    close(id);
    return true;
}

bool HttpFront::closeLongestSending() {
    std::uint64_t id = 0;
    if (!oldestIn(Phase::Sending, id)) return false;
    log_.warning("front: unsent", "server: answers waiting for slow clients hold too much memory; the client"
                                  " that has taken longest (" + connections_.at(id)->peer + ") is cut off");
    close(id);
    return true;
}

bool HttpFront::oldestIn(Phase phase, std::uint64_t& id) const {
    const Connection* oldest = nullptr;
    // A full scan of the connections, which is acceptable because it runs only when a limit has
    // been reached.
    for (const auto& [key, connection] : connections_)
        if (connection->phase == phase && (!oldest || connection->since < oldest->since)) oldest = connection.get();
    if (oldest) id = oldest->id;
    return oldest != nullptr;
}

void HttpFront::sweep(Clock::time_point now) {
    // A default time point means accepting is not paused.
    if (acceptPausedUntil_ != Clock::time_point{} && now >= acceptPausedUntil_) {
        acceptPausedUntil_ = {};
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = kListenerId;
        epoll_ctl(epoll_, EPOLL_CTL_MOD, listener_, &event);
    }
    // Ids are collected first, because closing inside the loop would erase the entry being
    // visited. An id lands in at most one list, so closing the expired ones cannot remove a late
    // one.
    std::vector<std::uint64_t> expired;
    std::vector<std::uint64_t> late;
    for (auto& [id, connection] : connections_) {
        Clock::duration age = now - connection->since;
        switch (connection->phase) {
        case Phase::Idle:
            if (age > router_.idleTimeout()) expired.push_back(id);
            break;
        case Phase::Receiving:
            if (age > router_.readTimeout()) late.push_back(id);
            break;
        case Phase::Sending:
            if (age > router_.writeTimeout()) expired.push_back(id);
            break;
        case Phase::Draining:
            if (age > kDrainTime) expired.push_back(id);
            break;
        // Handling has no deadline here: a worker is not interrupted, and its connection waits for
        // the answer.
        case Phase::Working: break;
        }
    }
    for (std::uint64_t id : expired) close(id);
    for (std::uint64_t id : late)
        refuse(*connections_.at(id), 408, "it did not arrive whole in time");
}

void HttpFront::report(int status, const std::string& target, double seconds, bool refused) {
    if (observer_) observer_(target, status, seconds, refused);
}
