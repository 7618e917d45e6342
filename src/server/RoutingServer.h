#pragma once

#include <httplib.h>

#include <chrono>
#include <climits>

// cpp-httplib's routes and request handling without its connection handling: HttpFront owns the
// sockets and hands each whole request to serve(). The connection settings callers make on it
// (keep-alive count and time-out, read and write time-outs, body limit) are the front's limits.
class RoutingServer : public httplib::Server {
public:
    // cpp-httplib takes a server without a listening socket for one shutting down and writes no
    // answer body from a content provider (the files): it is given a number no socket can have,
    // never closed because this server never listens or stops.
    RoutingServer() { svr_sock_ = INT_MAX; }
    ~RoutingServer() override { svr_sock_ = INVALID_SOCKET; }

    // Handles one request read from `stream` and writes its answer there. `closeConnection` asks
    // for "Connection: close"; `closed` is set when the client asked for it.
    bool serve(httplib::Stream& stream, bool closeConnection, bool& closed) {
        return process_request(stream, closeConnection, closed, nullptr);
    }

    std::size_t requestsPerConnection() const { return keep_alive_max_count_; }
    std::chrono::milliseconds idleTimeout() const { return std::chrono::seconds(keep_alive_timeout_sec_); }
    std::chrono::milliseconds readTimeout() const { return milliseconds(read_timeout_sec_, read_timeout_usec_); }
    std::chrono::milliseconds writeTimeout() const { return milliseconds(write_timeout_sec_, write_timeout_usec_); }
    std::size_t maxBodyBytes() const { return payload_max_length_; }

private:
    static std::chrono::milliseconds milliseconds(time_t seconds, time_t microseconds) {
        return std::chrono::milliseconds(seconds * 1000 + microseconds / 1000);
    }
};
