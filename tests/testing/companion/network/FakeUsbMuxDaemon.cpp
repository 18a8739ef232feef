/*
 * Plays the daemon with one accepting thread and a thread for each connection. A connection's
 * thread reads one request, records it, answers as the test has set, and then files the descriptor
 * as a listener for later events or hands it over as a tunnel. One mutex guards the lists, the
 * records and the answer settings that these threads share with the test. Stopping goes in order:
 * the accepting thread ends first, then the clients are shut down, their threads joined and their
 * descriptors closed.
 */
#include "testing/companion/network/FakeUsbMuxDaemon.h"

#include <sys/eventfd.h>
#include <sys/un.h>

#include <algorithm>
#include <cstring>

#include "companion/network/USBMuxProtocol.h"

namespace ravu::test {

FakeUsbMuxDaemon::FakeUsbMuxDaemon(std::string socketPath) : m_socketPath(std::move(socketPath)) { start(); }

FakeUsbMuxDaemon::~FakeUsbMuxDaemon() {
    // Once the threads are joined, what is left in the mailbox are tunnels the test never took,
    // and they are closed here.
    stop();
    while (const auto fd = m_tunnels.next(0ms)) ::close(*fd);
}

// The socket comes into its place already listening, so that a client that sees it appear is
// never refused.
void FakeUsbMuxDaemon::start() {
    ::unlink(m_socketPath.c_str());
    const std::string unready = m_socketPath + ".new";
    ::unlink(unready.c_str());
    m_listenFD = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the zeroed array holds keeps the path terminated.
    std::strncpy(address.sun_path, unready.c_str(), sizeof address.sun_path - 1);
    ::bind(m_listenFD, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listenFD, 16);
    ::rename(unready.c_str(), m_socketPath.c_str());
    // The accepting thread polls this beside the listening socket without a timeout, so a write to
    // it is what gets the thread out of its wait.
    m_wakeFD = ::eventfd(0, EFD_CLOEXEC);
    m_acceptor = std::thread([this, listenFD = m_listenFD, wakeFD = m_wakeFD] { acceptLoop(listenFD, wakeFD); });
}

void FakeUsbMuxDaemon::stop() {
    // A negative descriptor marks a stopped daemon, so the destructor may call this again after
    // the test did.
    if (m_listenFD < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFD, &one, sizeof one);
    // Joined before the lists are emptied below, so that no new client or thread can be added
    // behind them.
    m_acceptor.join();
    ::close(m_listenFD);
    ::close(m_wakeFD);
    m_listenFD = -1;
    ::unlink(m_socketPath.c_str());
    std::vector<std::thread> threads;
    std::vector<int> clients;
    {
        std::lock_guard lock(m_mutex);
        // Shutting down ends a read that a connection's thread is blocked in, while the
        // descriptor's number stays taken until that thread is joined.
        for (const int fd : m_openClients) ::shutdown(fd, SHUT_RDWR);
        threads.swap(m_threads);
        clients.swap(m_openClients);
        m_listeners.clear();
    }
    // Joined without the lock, since a thread may still need it to finish.
    for (auto& thread : threads) thread.join();
    for (const int fd : clients) ::close(fd);
}

void FakeUsbMuxDaemon::acceptLoop(int listenFD, int wakeFD) {
    for (;;) {
        pollfd fds[2] = {{listenFD, POLLIN, 0}, {wakeFD, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0) return;
        const int client = ::accept4(listenFD, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::lock_guard lock(m_mutex);
        m_openClients.push_back(client);
        m_threads.emplace_back([this, client] { serve(client); });
    }
}

// One request per connection, as the bridge sends them.
void FakeUsbMuxDaemon::serve(int fd) {
    const auto header = USBMuxProtocol::readExact(fd, USBMuxProtocol::kHeaderLength);
    // Returning ends only the thread: the connection stays open and listed until stop() closes it.
    if (!header) return;
    // Little-endian, and the header counts in the length: 2C 01 00 00 is 300 bytes with the
    // header. The top byte is widened before the shift because as an int it could run into the
    // sign bit.
    const std::uint32_t length =
        (*header)[0] | (*header)[1] << 8 | (*header)[2] << 16 | std::uint32_t{(*header)[3]} << 24;
    const std::uint32_t tag =
        (*header)[12] | (*header)[13] << 8 | (*header)[14] << 16 | std::uint32_t{(*header)[15]} << 24;
    const auto body = length > USBMuxProtocol::kHeaderLength
                          ? USBMuxProtocol::readExact(fd, length - USBMuxProtocol::kHeaderLength)
                          : std::nullopt;
    if (!body) return;
    auto dictionary = PlistDictionary::parse(*body);
    if (!dictionary) return;
    Request request{tag, std::make_shared<PlistDictionary>(std::move(*dictionary))};
    const std::string type = request.messageType();

    std::unique_lock lock(m_mutex);
    // Recorded before the answer goes out, so a client that has its reply can count on the request
    // being listed.
    m_requests.push_back(request);
    if (type == "Listen") {
        if (m_listenAnswer == Answer::Never) return;
        const bool yes = m_listenAnswer == Answer::Yes;
        lock.unlock();
        reply(fd, tag, yes ? 0 : 1);  // before any event can be sent on the connection
        lock.lock();
        if (yes) m_listeners.push_back(fd);
    } else if (type == "Connect") {
        // Refusals come before the set answer: after refuseConnects(2), two Connects get number 1
        // and the third goes by m_connectAnswer.
        if (m_refusalsLeft > 0) {
            --m_refusalsLeft;
            lock.unlock();
            reply(fd, tag, 1);
            return;
        }
        // Any answer but Yes leaves the client without a reply on an open connection.
        if (m_connectAnswer != Answer::Yes) return;
        // A tunnel belongs to the test, so it leaves the list of connections that stop() closes.
        std::erase(m_openClients, fd);
        lock.unlock();
        reply(fd, tag, 0);
        // Pushed after the reply, so nothing the test writes into the tunnel can get ahead of it.
        m_tunnels.push(fd);
    }
}

void FakeUsbMuxDaemon::reply(int fd, std::uint32_t tag, std::int64_t number) {
    PlistDictionary result;
    result.setString("MessageType", "Result");
    result.setInteger("Number", static_cast<std::uint64_t>(number));
    USBMuxProtocol::writeAll(fd, *USBMuxProtocol::encodePlistPacket(result, tag));
}

void FakeUsbMuxDaemon::setListenAnswer(Answer answer) {
    std::lock_guard lock(m_mutex);
    m_listenAnswer = answer;
}

void FakeUsbMuxDaemon::refuseConnects(int count) {
    std::lock_guard lock(m_mutex);
    // Replaces what is left of an earlier count rather than adding to it.
    m_refusalsLeft = count;
}

void FakeUsbMuxDaemon::setConnectAnswer(Answer answer) {
    std::lock_guard lock(m_mutex);
    m_connectAnswer = answer;
}

void FakeUsbMuxDaemon::attach(std::int64_t deviceID) {
    PlistDictionary properties;
    properties.setString("ConnectionType", "USB");
    properties.setInteger("DeviceID", static_cast<std::uint64_t>(deviceID));
    PlistDictionary event;
    event.setString("MessageType", "Attached");
    event.setInteger("DeviceID", static_cast<std::uint64_t>(deviceID));
    event.setDictionary("Properties", properties);
    sendEvent(event);
}

void FakeUsbMuxDaemon::detach(std::int64_t deviceID) {
    PlistDictionary event;
    event.setString("MessageType", "Detached");
    event.setInteger("DeviceID", static_cast<std::uint64_t>(deviceID));
    sendEvent(event);
}

void FakeUsbMuxDaemon::sendEvent(const PlistDictionary& event) {
    // Events answer no request, so they carry tag 0.
    sendRaw(*USBMuxProtocol::encodePlistPacket(event, 0));
}

void FakeUsbMuxDaemon::sendRaw(const Bytes& packet) {
    // The lock keeps packets from two threads apart and the listeners open during the write. With
    // no listener yet the packet goes nowhere, so wait for listenerCount() first.
    std::lock_guard lock(m_mutex);
    for (const int fd : m_listeners) USBMuxProtocol::writeAll(fd, packet);
}

void FakeUsbMuxDaemon::dropListeners() {
    std::lock_guard lock(m_mutex);
    for (const int fd : m_listeners) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        // Forgotten here too, or stop() would close the number again when it may already stand for
        // another descriptor.
        std::erase(m_openClients, fd);
    }
    m_listeners.clear();
}

std::size_t FakeUsbMuxDaemon::listenerCount() {
    std::lock_guard lock(m_mutex);
    // A listening client sends nothing after Listen: readable means it hung up.
    std::erase_if(m_listeners, [this](int fd) {
        std::uint8_t byte = 0;
        // Only an orderly end gives 0. An idle connection gives -1 and stays, and peeking leaves
        // any data in place.
        if (::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 0) return false;
        std::erase(m_openClients, fd);
        ::close(fd);
        return true;
    });
    return m_listeners.size();
}

std::vector<FakeUsbMuxDaemon::Request> FakeUsbMuxDaemon::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<FakeUsbMuxDaemon::Request> FakeUsbMuxDaemon::requestsOfType(const std::string& type) const {
    std::vector<Request> matching;
    // Goes through a copy, and requests() takes the mutex itself, so it must not be held here.
    for (const auto& request : requests())
        if (request.messageType() == type) matching.push_back(request);
    return matching;
}

}  // namespace ravu::test
