/*
 * Serves reads from a request held in memory by moving one offset through it, and gathers writes
 * into one growing string, so neither call waits on a socket.
 */
#include "server/BufferedStream.h"

#include <algorithm>
#include <cstring>

BufferedStream::BufferedStream(std::string_view request, std::string remoteAddress, int remotePort,
                               std::string localAddress, int localPort)
    : request_(request), remoteAddress_(std::move(remoteAddress)), remotePort_(remotePort),
      localAddress_(std::move(localAddress)), localPort_(localPort) {}

ssize_t BufferedStream::read(char* data, size_t size) {
    // At the end the count is 0, which tells the reader there is no more: with 10 bytes left, a
    // read of 4096 gives 10 and the next gives 0.
    std::size_t count = std::min(size, request_.size() - read_);
    std::memcpy(data, request_.data() + read_, count);
    read_ += count;
    return static_cast<ssize_t>(count);
}

ssize_t BufferedStream::write(const char* data, size_t size) {
    answer_.append(data, size);
    return static_cast<ssize_t>(size);
}

void BufferedStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    ip = remoteAddress_;
    port = remotePort_;
}

void BufferedStream::get_local_ip_and_port(std::string& ip, int& port) const {
    ip = localAddress_;
    port = localPort_;
}
