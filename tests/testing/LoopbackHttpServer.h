#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests of real uploads and downloads: it records each
// request and answers it with a chosen status, headers and body, holds it until the test releases
// it, stalls after part of the answer, or hangs up without an answer. One connection at a time;
// every answer closes its connection.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ravu::testing {

class LoopbackHttpServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };
    // stall: sends the head and the body, then nothing more until the client hangs up.
    enum class Behaviour { answer, hold, hangUp, stall };
    struct Reply {
        Behaviour behaviour = Behaviour::answer;
        int status = 200;
        std::string body{};
        std::vector<std::string> headers{};          // extra header lines, such as "Location: ..."
        std::optional<std::size_t> contentLength{};  // announced length; the body's size by default
        bool announceLength = true;                  // false: no Content-Length, the close ends the body
    };

    LoopbackHttpServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(m_wake) != 0) {
            std::abort();
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~LoopbackHttpServer() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        wake();
        m_thread.join();
        ::close(m_listener);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }

    std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    // Replies for the next requests in order; once used up, requests get `status` of setDefault.
    void pushReply(Reply reply) {
        std::lock_guard lock(m_mutex);
        m_replies.push_back(reply);
    }
    void setDefaultStatus(int status) {
        std::lock_guard lock(m_mutex);
        m_defaultStatus = status;
    }

    std::size_t requestCount() const {
        std::lock_guard lock(m_mutex);
        return m_requests.size();
    }

    // Waits (for real, bounded) until request number `index` (from 0) has arrived.
    Request waitForRequest(std::size_t index) {
        std::unique_lock lock(m_mutex);
        const bool arrived =
            m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_requests.size() > index; });
        EXPECT_TRUE(arrived) << "request " << index << " never arrived";
        return arrived ? m_requests[index] : Request{};
    }

    // Waits until a request is being held, then answers it with `status`.
    void release(int status) {
        std::unique_lock lock(m_mutex);
        const bool holding = m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_holding; });
        EXPECT_TRUE(holding) << "no request is being held";
        m_releaseStatus = status;
        lock.unlock();
        wake();
    }

    // True when the client closed a held or stalled connection before it was answered (bounded wait).
    bool waitForHangUp() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_clientHungUp; });
    }

private:
    void wake() {
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write(m_wake[1], &byte, 1);
    }

    void drainWake() {
        char buffer[64];
        [[maybe_unused]] const auto got = ::read(m_wake[0], buffer, sizeof buffer);
    }

    bool stopping() {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    }

    // Polls `fd` and the wake pipe, for as long as it takes: the server ends only when it is
    // destroyed, not after a quiet spell (a test on a busy machine may send nothing for seconds).
    // Stopping is looked at before every poll, as another wait may have drained its wake-up.
    bool waitReadable(int fd) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        while (!stopping()) {
            if (::poll(fds, 2, -1) <= 0) return false;
            if (fds[1].revents != 0) {
                drainWake();
                continue;
            }
            return fds[0].revents != 0;
        }
        return false;
    }

    void serve() {
        while (waitReadable(m_listener)) {
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            handle(connection);
            ::close(connection);
        }
    }

    std::optional<Request> readRequest(int connection) {
        std::string data;
        char buffer[4096];
        std::size_t headerEnd = std::string::npos;
        std::size_t contentLength = 0;
        while (true) {
            if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
                auto request = parseHead(data.substr(0, headerEnd));
                if (const auto it = request.headers.find("content-length"); it != request.headers.end()) {
                    contentLength = std::stoul(it->second);
                }
                m_partial = std::move(request);
            }
            if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) {
                m_partial.body = data.substr(headerEnd + 4, contentLength);
                return m_partial;
            }
            if (!waitReadable(connection)) return std::nullopt;
            const auto got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) return std::nullopt;
            data.append(buffer, static_cast<std::size_t>(got));
        }
    }

    static Request parseHead(const std::string& head) {
        Request request;
        std::size_t lineStart = 0;
        bool first = true;
        while (lineStart <= head.size()) {
            auto lineEnd = head.find("\r\n", lineStart);
            if (lineEnd == std::string::npos) lineEnd = head.size();
            const std::string line = head.substr(lineStart, lineEnd - lineStart);
            if (first) {
                const auto space = line.find(' ');
                request.method = line.substr(0, space);
                request.path = line.substr(space + 1, line.rfind(' ') - space - 1);
                first = false;
            } else if (const auto colon = line.find(':'); colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
            }
            lineStart = lineEnd + 2;
        }
        return request;
    }

    void handle(int connection) {
        auto request = readRequest(connection);
        if (!request) return;
        Reply reply;
        {
            std::lock_guard lock(m_mutex);
            reply.status = m_defaultStatus;
            if (!m_replies.empty()) {
                reply = m_replies.front();
                m_replies.pop_front();
            }
            m_requests.push_back(std::move(*request));
            m_holding = reply.behaviour == Behaviour::hold;
            m_releaseStatus.reset();
        }
        m_changed.notify_all();
        if (reply.behaviour == Behaviour::hangUp) return;
        if (reply.behaviour == Behaviour::hold && !holdUntilReleased(connection, reply.status)) return;
        std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\n";
        if (reply.announceLength) {
            answer += "Content-Length: " + std::to_string(reply.contentLength.value_or(reply.body.size())) + "\r\n";
        }
        for (const auto& header : reply.headers) answer += header + "\r\n";
        answer += "Connection: close\r\n\r\n" + reply.body;
        // A client that goes while the answer is still being sent has hung up just the same: on a
        // busy machine it may drop a stalled answer before the whole head and body are out.
        if (!sendAll(connection, answer)) {
            if (reply.behaviour == Behaviour::stall) noteHangUp();
            return;
        }
        if (reply.behaviour == Behaviour::stall) holdUntilReleased(connection, reply.status);
    }

    void noteHangUp() {
        {
            std::lock_guard lock(m_mutex);
            m_holding = false;
            m_clientHungUp = true;
        }
        m_changed.notify_all();
    }

    static bool sendAll(int connection, std::string_view data) {
        while (!data.empty()) {
            const auto sent = ::send(connection, data.data(), data.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Until the test releases the request (true, with its status), the client hangs up or the
    // server stops (false); however long that takes.
    bool holdUntilReleased(int connection, int& status) {
        while (true) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping) return false;
                if (m_releaseStatus) {
                    status = *m_releaseStatus;
                    m_holding = false;
                    return true;
                }
            }
            pollfd fds[2] = {{connection, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) <= 0) return false;
            if (fds[1].revents != 0) drainWake();
            if (fds[0].revents != 0) {
                char byte;
                if (::recv(connection, &byte, 1, MSG_PEEK) <= 0) {
                    noteHangUp();
                    return false;
                }
            }
        }
    }

    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    unsigned short m_port = 0;
    Request m_partial;  // server thread only

    mutable std::mutex m_mutex;  // guards everything below
    std::condition_variable m_changed;
    std::vector<Request> m_requests;
    std::deque<Reply> m_replies;
    int m_defaultStatus = 200;
    bool m_holding = false;
    std::optional<int> m_releaseStatus;
    bool m_clientHungUp = false;
    bool m_stopping = false;

    std::thread m_thread;
};

}  // namespace ravu::testing
