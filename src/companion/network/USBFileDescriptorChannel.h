#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "companion/network/ByteQueue.h"
#include "companion/network/PollQueue.h"
#include "companion/network/RavuTransportChannel.h"

namespace ravu {

// A channel over a connected stream socket, in practice a USB tunnel from the multiplexing daemon.
//
// Threads: the read queue owns the buffer, the waiting receive, the closing and the read watch.
// A send with no bytes ahead of it is written on the caller's thread as far as the socket takes
// it without waiting, while the bytes are still in that core's cache; the rest, and every send
// behind it, the write queue writes in order, several per system call. The write queue is woken
// only when it was idle. Completions and onClosed run on those queues. cancel() may be called
// from any thread.
//
// The descriptor is shut down as soon as the channel closes, so both directions stop at once, and
// closed only when the reader and any send still running are done with it: its number cannot be
// reused under a stream that still writes to it.
class USBFileDescriptorChannel final : public RavuTransportChannel,
                                       public std::enable_shared_from_this<USBFileDescriptorChannel> {
    struct Passkey {};

public:
    using ClosedCallback = std::function<void()>;

    // Bytes read ahead of the receiver are capped at one largest frame with its header; reading
    // resumes as the receiver takes them. A receive larger than the cap raises it while it waits.
    static std::size_t defaultReceiveBufferLimit();

    // Takes over an open, connected stream socket and starts reading it.
    static std::shared_ptr<USBFileDescriptorChannel> create(
        int fileDescriptor, std::int64_t deviceID, ClosedCallback onClosed = {},
        std::size_t receiveBufferLimit = defaultReceiveBufferLimit());

    USBFileDescriptorChannel(Passkey, int fileDescriptor, std::int64_t deviceID, ClosedCallback onClosed,
                             std::size_t receiveBufferLimit);
    // Releasing the last reference closes the channel (onClosed runs, a waiting receive gets
    // nothing) so that neither the descriptor nor the threads outlive it.
    ~USBFileDescriptorChannel() override;

    bool isUSB() const override { return true; }
    std::optional<std::int64_t> usbDeviceID() const override { return m_deviceID; }
    void send(Bytes data, SendCompletion completion = {}) override;
    void receiveExact(std::size_t count, ReceiveCompletion completion) override;
    bool hasReceivedBytes() const override;
    void cancel() override;

private:
    class Descriptor;
    struct QueuedSend {
        Bytes data;
        std::size_t written = 0;  // bytes already written by the sender's own thread
        SendCompletion completion;
    };

    void startReading();
    void drainSocket();
    void fulfillPendingIfReady();
    void startFrame();
    void putBackFrame();
    void updateReadWatch();
    std::size_t bufferCapacity() const;
    std::size_t heldBytes() const { return m_readBuffer.size() + m_frameFilled; }
    void closeLocked();
    // Writes what the socket takes now of a send with nothing ahead of it; m_senderMutex is held.
    void writeWithoutWaiting(QueuedSend& send);
    void writeQueuedSends();
    // Writes `sends` in order, completing each once its last byte is written; after a failure
    // the rest fail with EPIPE.
    void writeInOrder(std::vector<QueuedSend>& sends);
    // One gathering write of sends[first] from `offset` onwards and the sends after it.
    static ssize_t sendGathered(int fd, const std::vector<QueuedSend>& sends, std::size_t first, std::size_t offset);
    static void complete(QueuedSend& send, int failure);
    std::shared_ptr<Descriptor> descriptorForWriting();

    const std::int64_t m_deviceID;
    const int m_fd;
    const ClosedCallback m_onClosed;
    const std::size_t m_receiveBufferLimit;

    // Read queue only. A receive that the buffer cannot fill yet gets its own buffer, which the
    // socket is read into directly (the read buffer is empty meanwhile) and which grows as its
    // bytes arrive; read-ahead beyond it goes to the read buffer.
    ByteQueue m_readBuffer;
    std::size_t m_pendingNeeded = 0;
    ReceiveCompletion m_pendingCompletion;
    Bytes m_frame;
    std::size_t m_frameNeeded = 0;  // 0 while no receive has a buffer of its own
    std::size_t m_frameFilled = 0;

    std::atomic<bool> m_isClosed{false};
    std::atomic<bool> m_hasReadBytes{false};
    mutable std::mutex m_descriptorMutex;
    std::shared_ptr<Descriptor> m_descriptor;  // released at close; the last holder closes it

    // Senders take turns, so bytes one writes directly cannot be overtaken; the queue has its own
    // lock, so the write queue never waits for a sender's write.
    std::mutex m_senderMutex;
    std::mutex m_sendMutex;
    std::vector<QueuedSend> m_queuedSends;
    bool m_isWritingSends = false;  // a write task is posted or running: it will see new sends
    // Bytes of earlier sends are queued or being written; changed with m_sendMutex held, read
    // by a sender without it, before writing directly.
    std::atomic<bool> m_hasBytesAhead{false};

    PollQueue m_readQueue;
    PollQueue m_writeQueue;
};

}  // namespace ravu
