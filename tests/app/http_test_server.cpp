/*
 * Serves scripted HTTP replies from one background thread, which accepts a connection, reads the
 * request head, records it, waits as the reply demands, and sends the answer before it takes the
 * next connection. The mutex guards the recorded requests and the release flag. One condition
 * variable serves both directions: it wakes a test that waits for requests or replies, and the
 * serving thread that waits for its delay, a release or the stop.
 */
#include "http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vel::test {

namespace {

// The address leaves the port at 0, so the system picks a free one; getsockname then reads back
// which, and it is returned through `port` in host byte order. On failure the descriptor is closed
// before the throw.
int ListenOnLoopback(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

std::string StatusText(int status) {
    switch (status) {
        case 200: return "OK";
        case 404: return "Not Found";
        default: return "Status";
    }
}

}  // namespace

HttpTestServer::HttpTestServer(Reply reply) : reply_(std::move(reply)) {
    listener_ = ListenOnLoopback(port_);
    // Started last, because Serve uses listener_ at once.
    thread_ = std::thread([this] { Serve(); });
}

// The flag is set under the mutex so that a waiting Answer cannot check it, miss the notification
// and sleep on. The thread is joined before the listener is closed, so it never polls a descriptor
// that is already gone.
HttpTestServer::~HttpTestServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
}

int HttpTestServer::UnusedPort() {
    int port = 0;
    close(ListenOnLoopback(port));
    return port;
}

std::vector<std::string> HttpTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool HttpTestServer::WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

bool HttpTestServer::WaitForReplies(int count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return replies_sent_ >= count; });
}

void HttpTestServer::Release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

void HttpTestServer::Serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The 100 ms limit makes the loop look at stopping_ regularly even when nobody connects.
        if (poll(&waiting, 1, 100) <= 0) continue;
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Answer(client);
        close(client);
    }
}

void HttpTestServer::Answer(int client) {
    std::string head;
    char buffer[1024];
    // The request head ends with an empty line; a test request is small.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd readable{client, POLLIN, 0};
        if (poll(&readable, 1, 2000) <= 0) return;
        ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        head.append(buffer, static_cast<std::size_t>(n));
        // A TLS handshake record: this server speaks plain HTTP only, so it hangs up at once, as
        // a host without https does.
        if (head.front() == '\x16') {
            ++tls_attempts_;
            return;
        }
    }
    {
        std::unique_lock lock(mutex_);
        // Recorded before the delay, so WaitForRequests can return while the reply is still
        // pending.
        requests_.push_back(head.substr(0, head.find("\r\n\r\n")));
        changed_.notify_all();
        // True means the server is stopping and the connection is dropped; false means the delay
        // passed in full and the reply goes on. The mutex is free during the wait.
        if (changed_.wait_for(lock, reply_.delay, [&] { return stopping_.load(); })) return;
        if (reply_.held) changed_.wait(lock, [&] { return stopping_ || released_; });
        if (stopping_) return;
    }
    std::string response = "HTTP/1.0 " + std::to_string(reply_.status) + " " + StatusText(reply_.status) +
                           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(reply_.body.size()) +
                           "\r\nConnection: close\r\n\r\n" + reply_.body;
    std::string_view rest = response;
    while (!rest.empty()) {
        // send may take only part of the data, so the loop continues with the rest. MSG_NOSIGNAL
        // turns a closed peer into an error result instead of a SIGPIPE that would end the test
        // program.
        ssize_t n = send(client, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    {
        // The counter is atomic, yet it is raised under the mutex so that WaitForReplies cannot
        // miss the change between its check and its sleep.
        std::lock_guard lock(mutex_);
        ++replies_sent_;
    }
    changed_.notify_all();
}

}  // namespace vel::test
