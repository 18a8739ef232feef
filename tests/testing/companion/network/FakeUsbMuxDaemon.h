#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "companion/network/PlistDictionary.h"
#include "testing/companion/network/ChannelTestSupport.h"

namespace ravu::test {

// A USB multiplexing daemon of our own on a UNIX socket: answers Listen and Connect, pushes
// events to every listening client, and hands the device side of each accepted tunnel to the
// test. It records every request with its tag.
class FakeUsbMuxDaemon {
public:
    struct Request {
        std::uint32_t tag;
        std::shared_ptr<PlistDictionary> body;
        std::string messageType() const { return body->string("MessageType").value_or(""); }
    };
    enum class Answer { Yes, No, Never };

    explicit FakeUsbMuxDaemon(std::string socketPath);
    ~FakeUsbMuxDaemon();

    // Listens again after stop(), as a restarted daemon would.
    void start();
    // Goes away: closes the listening socket and every client connection, tunnels excepted.
    void stop();

    void setListenAnswer(Answer answer);
    // The first `count` Connects are refused with reply number 1.
    void refuseConnects(int count);
    void setConnectAnswer(Answer answer);

    void attach(std::int64_t deviceID);
    void detach(std::int64_t deviceID);
    void sendEvent(const PlistDictionary& event);
    void sendRaw(const Bytes& packet);
    // Closes the listening clients' connections while the daemon stays up.
    void dropListeners();

    // Listening clients whose connection is still open (closed ones are let go).
    std::size_t listenerCount();
    std::vector<Request> requests() const;
    std::vector<Request> requestsOfType(const std::string& type) const;
    // Device sides of accepted tunnels, in order; the test owns and closes them.
    Mailbox<int>& tunnels() { return m_tunnels; }

private:
    void acceptLoop(int listenFD, int wakeFD);
    void serve(int fd);
    void reply(int fd, std::uint32_t tag, std::int64_t number);

    const std::string m_socketPath;
    mutable std::mutex m_mutex;
    Answer m_listenAnswer = Answer::Yes;
    Answer m_connectAnswer = Answer::Yes;
    int m_refusalsLeft = 0;
    std::vector<int> m_listeners;
    std::vector<int> m_openClients;  // connections not yet turned into tunnels
    std::vector<Request> m_requests;
    std::vector<std::thread> m_threads;
    int m_listenFD = -1;
    int m_wakeFD = -1;
    std::thread m_acceptor;
    Mailbox<int> m_tunnels;
};

}  // namespace ravu::test
