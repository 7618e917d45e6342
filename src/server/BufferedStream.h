#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

// One whole request already in memory, as cpp-httplib's request processing reads it, and the
// answer it writes collected in memory: a worker handles a request without touching the client's
// socket, so a slow client holds no worker while it sends or reads.
class BufferedStream : public httplib::Stream {
public:
    BufferedStream(std::string_view request, std::string remoteAddress, int remotePort, std::string localAddress,
                   int localPort);

    bool is_readable() const override { return read_ < request_.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* data, size_t size) override;
    ssize_t write(const char* data, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return INVALID_SOCKET; }

    // Everything written so far.
    std::string& answer() { return answer_; }

private:
    std::string_view request_;
    std::size_t read_ = 0;
    std::string answer_;
    std::string remoteAddress_;
    int remotePort_;
    std::string localAddress_;
    int localPort_;
};
