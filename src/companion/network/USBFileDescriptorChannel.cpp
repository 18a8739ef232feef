#include "companion/network/USBFileDescriptorChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include "companion/ApplicationIdentifier.h"

namespace ravu {

namespace {

constexpr int kWritableWaitMs = 1500;
constexpr std::size_t kReadAheadPiece = 64 * 1024;  // the most one read takes ahead of a receive
constexpr std::size_t kMostSendsPerWrite = 64;

// 0 once the socket is writable again, else the error number a waiting send fails with.
int waitUntilWritable(int fd) {
    pollfd writable{fd, POLLOUT, 0};
    const int ready = ::poll(&writable, 1, kWritableWaitMs);
    return ready < 1 || (writable.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 ? EPIPE : 0;
}

std::string queueLabel(const char* role, std::int64_t deviceID) {
    return std::string(kReverseDomainPrefix) + ".usb." + role + "." + std::to_string(deviceID);
}

}  // namespace

// Owns the descriptor number: closes it when the last holder lets go.
class USBFileDescriptorChannel::Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { ::close(m_fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd() const { return m_fd; }

private:
    const int m_fd;
};

std::size_t USBFileDescriptorChannel::defaultReceiveBufferLimit() { return kLargestFrameWithHeader; }

std::shared_ptr<USBFileDescriptorChannel> USBFileDescriptorChannel::create(int fileDescriptor, std::int64_t deviceID,
                                                                           ClosedCallback onClosed,
                                                                           std::size_t receiveBufferLimit) {
    auto channel = std::make_shared<USBFileDescriptorChannel>(Passkey{}, fileDescriptor, deviceID, std::move(onClosed),
                                                              receiveBufferLimit);
    channel->startReading();
    return channel;
}

USBFileDescriptorChannel::USBFileDescriptorChannel(Passkey, int fileDescriptor, std::int64_t deviceID,
                                                   ClosedCallback onClosed, std::size_t receiveBufferLimit)
    : m_deviceID(deviceID),
      m_fd(fileDescriptor),
      m_onClosed(std::move(onClosed)),
      m_receiveBufferLimit(receiveBufferLimit),
      m_descriptor(std::make_shared<Descriptor>(fileDescriptor)),
      m_readQueue(queueLabel("read", deviceID)),
      m_writeQueue(queueLabel("write", deviceID)) {
    // Broken-pipe signals are avoided per send (MSG_NOSIGNAL).
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0) ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
}

USBFileDescriptorChannel::~USBFileDescriptorChannel() {
    // No task of ours can run now: each holds the channel while it runs. Close here, on whatever
    // thread let go last, exactly as a close on the read queue would.
    closeLocked();
    // Sends still queued complete on the write queue, which runs what was posted before it ends:
    // those written in full succeed, the others fail.
    if (m_queuedSends.empty()) return;
    m_writeQueue.post([sends = std::make_shared<std::vector<QueuedSend>>(std::move(m_queuedSends))] {
        for (QueuedSend& send : *sends) complete(send, send.written < send.data.size() ? EPIPE : 0);
    });
}

void USBFileDescriptorChannel::startReading() {
    m_readQueue.watchReadable(m_fd, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->drainSocket();
    });
}

void USBFileDescriptorChannel::send(Bytes data, SendCompletion completion) {
    {
        // Only senders set m_hasBytesAhead, so it stays false while this one writes.
        std::lock_guard turn(m_senderMutex);
        QueuedSend send{std::move(data), 0, std::move(completion)};
        if (!m_hasBytesAhead) writeWithoutWaiting(send);
        const bool isWritten = send.written == send.data.size();
        if (isWritten) {
            send.data = {};  // freed on the thread that made it
            send.written = 0;
        }
        if (isWritten && !send.completion) return;
        std::lock_guard lock(m_sendMutex);
        if (!isWritten) m_hasBytesAhead = true;
        m_queuedSends.push_back(std::move(send));
        if (std::exchange(m_isWritingSends, true)) return;
    }
    m_writeQueue.post([weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->writeQueuedSends();
    });
}

void USBFileDescriptorChannel::receiveExact(std::size_t count, ReceiveCompletion completion) {
    m_readQueue.post([weak = weak_from_this(), count, completion = std::move(completion)]() mutable {
        const auto self = weak.lock();
        if (!self || self->m_isClosed) {
            completion(std::nullopt);
            return;
        }
        if (count == 0) {
            completion(Bytes{});
            return;
        }
        // A receive still waiting is replaced; its completion is dropped uncalled.
        self->putBackFrame();
        self->m_pendingNeeded = count;
        self->m_pendingCompletion = std::move(completion);
        self->fulfillPendingIfReady();
        if (self->m_pendingCompletion) self->startFrame();
        self->updateReadWatch();
    });
}

bool USBFileDescriptorChannel::hasReceivedBytes() const {
    if (m_hasReadBytes.load(std::memory_order_relaxed)) return true;
    std::lock_guard lock(m_descriptorMutex);
    int waiting = 0;
    return m_descriptor && ::ioctl(m_descriptor->fd(), FIONREAD, &waiting) == 0 && waiting > 0;
}

void USBFileDescriptorChannel::cancel() {
    m_readQueue.post([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->closeLocked();
    });
}

// Empties the socket (up to the buffer's cap) and attempts delivery once, at the end. A waiting
// receive's own bytes are read first; read-ahead goes straight into the read buffer.
void USBFileDescriptorChannel::drainSocket() {
    if (m_isClosed) return;
    for (;;) {
        std::span<std::uint8_t> target;
        if (m_frameFilled < m_frameNeeded) {
            // The frame's buffer grows with what arrives, not with what the peer announced.
            m_frame.resize(std::min(m_frameNeeded, m_frameFilled + kReadAheadPiece));
            target = std::span(m_frame).subspan(m_frameFilled);
        } else {
            const std::size_t room = bufferCapacity() - std::min(bufferCapacity(), heldBytes());
            if (room == 0) break;
            target = m_readBuffer.spaceAtBack(std::min(room, kReadAheadPiece));
        }
        const ssize_t count = ::read(m_fd, target.data(), target.size());
        if (count > 0) {
            m_hasReadBytes.store(true, std::memory_order_relaxed);
            if (m_frameFilled < m_frameNeeded) {
                m_frameFilled += static_cast<std::size_t>(count);
            } else {
                m_readBuffer.commitBack(static_cast<std::size_t>(count));
            }
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // End of stream or a read error: close without a final delivery.
        closeLocked();
        return;
    }
    fulfillPendingIfReady();
    updateReadWatch();
}

void USBFileDescriptorChannel::fulfillPendingIfReady() {
    if (m_pendingNeeded < 1 || !m_pendingCompletion) return;
    Bytes delivered;
    if (m_frameNeeded > 0) {
        if (m_frameFilled < m_frameNeeded) return;
        m_frame.resize(m_frameFilled);
        delivered = std::exchange(m_frame, {});
        m_frameFilled = 0;
        m_frameNeeded = 0;
    } else {
        if (m_readBuffer.size() < m_pendingNeeded) return;
        delivered = m_readBuffer.take(m_pendingNeeded);
    }
    ReceiveCompletion completion = std::move(m_pendingCompletion);
    m_pendingNeeded = 0;
    m_pendingCompletion = nullptr;
    completion(std::move(delivered));
}

// The waiting receive's own buffer, holding what the read buffer has so far.
void USBFileDescriptorChannel::startFrame() {
    m_frameNeeded = m_pendingNeeded;
    m_frameFilled = m_readBuffer.size();
    m_frame.resize(m_frameFilled);
    m_readBuffer.takeInto(m_frame);
}

// A replaced receive's bytes go back to the read buffer, which is empty while a frame fills.
void USBFileDescriptorChannel::putBackFrame() {
    m_readBuffer.append(m_frame.data(), m_frameFilled);
    m_frame = {};
    m_frameFilled = 0;
    m_frameNeeded = 0;
}

// Stops reading while the buffer is full; resumes once the receiver has taken bytes.
void USBFileDescriptorChannel::updateReadWatch() {
    if (m_isClosed) return;
    m_readQueue.setWatchPaused(heldBytes() >= bufferCapacity());
}

std::size_t USBFileDescriptorChannel::bufferCapacity() const { return std::max(m_receiveBufferLimit, m_pendingNeeded); }

void USBFileDescriptorChannel::closeLocked() {
    if (m_isClosed.exchange(true)) return;
    ReceiveCompletion pending = std::move(m_pendingCompletion);
    m_pendingCompletion = nullptr;
    m_pendingNeeded = 0;
    m_frame = {};
    m_frameFilled = 0;
    m_frameNeeded = 0;

    m_readQueue.stopWatching();
    ::shutdown(m_fd, SHUT_RDWR);  // wakes a send waiting for writability
    {
        std::lock_guard lock(m_descriptorMutex);
        m_descriptor.reset();
    }
    if (pending) pending(std::nullopt);
    if (m_onClosed) m_onClosed();
}

std::shared_ptr<USBFileDescriptorChannel::Descriptor> USBFileDescriptorChannel::descriptorForWriting() {
    std::lock_guard lock(m_descriptorMutex);
    return m_descriptor;
}

// A failure or a full socket leaves the rest to the write queue, which reports or waits.
void USBFileDescriptorChannel::writeWithoutWaiting(QueuedSend& send) {
    const auto descriptor = descriptorForWriting();
    while (descriptor && !m_isClosed && send.written < send.data.size()) {
        const ssize_t written =
            ::send(descriptor->fd(), send.data.data() + send.written, send.data.size() - send.written, MSG_NOSIGNAL);
        if (written > 0) {
            send.written += static_cast<std::size_t>(written);
        } else if (written == 0 || errno != EINTR) {
            return;
        }
    }
}

void USBFileDescriptorChannel::writeQueuedSends() {
    for (;;) {
        std::vector<QueuedSend> sends;
        {
            std::lock_guard lock(m_sendMutex);
            if (m_queuedSends.empty()) {
                m_isWritingSends = false;
                m_hasBytesAhead = false;
                return;
            }
            sends.swap(m_queuedSends);
        }
        writeInOrder(sends);
    }
}

void USBFileDescriptorChannel::writeInOrder(std::vector<QueuedSend>& sends) {
    // Held for the whole batch, so the number stays ours until the last write returned.
    const auto descriptor = descriptorForWriting();
    std::size_t done = 0;
    std::size_t offset = sends.front().written;  // bytes of sends[done] already written
    int failure = 0;
    for (;;) {
        for (; done < sends.size() && offset >= sends[done].data.size(); ++done) {
            offset -= sends[done].data.size();
            complete(sends[done], 0);
            if (done + 1 < sends.size()) offset += sends[done + 1].written;
        }
        if (done == sends.size()) return;
        if (!descriptor || m_isClosed) {
            failure = EPIPE;
            break;
        }
        const ssize_t written = sendGathered(descriptor->fd(), sends, done, offset);
        if (written > 0) {
            offset += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        failure = written == 0 ? EPIPE : errno;
        if (failure == EAGAIN || failure == EWOULDBLOCK) failure = waitUntilWritable(descriptor->fd());
        if (failure != 0) break;
    }
    cancel();
    complete(sends[done], failure);
    for (++done; done < sends.size(); ++done) complete(sends[done], EPIPE);
}

ssize_t USBFileDescriptorChannel::sendGathered(int fd, const std::vector<QueuedSend>& sends, std::size_t first,
                                               std::size_t offset) {
    std::array<iovec, kMostSendsPerWrite> pieces{};
    std::size_t count = 0;
    for (std::size_t index = first; index < sends.size() && count < pieces.size(); ++index) {
        const Bytes& data = sends[index].data;
        const std::size_t skipped = index == first ? offset : sends[index].written;
        if (data.size() == skipped) continue;
        pieces[count++] = {const_cast<std::uint8_t*>(data.data()) + skipped, data.size() - skipped};
    }
    msghdr message{};
    message.msg_iov = pieces.data();
    message.msg_iovlen = count;
    return ::sendmsg(fd, &message, MSG_NOSIGNAL);
}

// The bytes go before the completion runs, as they would with the send's own task.
void USBFileDescriptorChannel::complete(QueuedSend& send, int failure) {
    send.data = {};
    const SendCompletion completion = std::move(send.completion);
    if (completion) completion(failure == 0 ? std::nullopt : std::optional(posixTransportError(failure)));
}

}  // namespace ravu
