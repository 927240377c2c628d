#pragma once
// A small HTTP/1.0 server on 127.0.0.1 for the update check tests: it answers every request with
// one scripted reply, optionally after a delay or once the test releases it, and records what it
// was asked. It offers no TLS: a
// connection that starts a TLS handshake is counted and closed.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vel::test {

class HttpTestServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};  // how long to wait before answering
        bool held = false;                   // the reply waits for Release() (after the delay)
    };

    explicit HttpTestServer(Reply reply);
    ~HttpTestServer();  // stops at once, dropping a connection that still waits for its delay
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // "127.0.0.1:<port>", the form of the UpdateHost setting.
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    // The request heads received so far (request line and header lines).
    std::vector<std::string> requests() const;
    // How many connections began a TLS handshake (they were closed at once).
    int tls_attempts() const { return tls_attempts_; }
    // How many replies were sent completely.
    int replies_sent() const { return replies_sent_; }
    // Wait until `count` requests were received, or `count` replies sent, or `limit` passed.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const;
    bool WaitForReplies(int count, std::chrono::milliseconds limit) const;
    // Lets a held reply go out, now and for every later request.
    void Release();

    // A port on 127.0.0.1 on which nothing listens.
    static int UnusedPort();

private:
    void Serve();
    void Answer(int client);

    Reply reply_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    bool released_ = false;  // guarded by mutex_
    std::atomic<int> replies_sent_{0};
    std::atomic<int> tls_attempts_{0};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace vel::test
