#pragma once

#include <sys/socket.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/protocol/RavuDatagram.h"
#include "core/protocol/RavuSecurity.h"

namespace ravu {

class NonceReplayGuard;

// Reads the input-datagram socket on a thread of its own, so that datagrams without the key
// cost the main thread nothing: a datagram whose length no sealed datagram has is dropped
// unread, the others are opened with the current key, replays refused and the rest decoded.
// What is left goes on in one batch per read of the socket (one system call for many
// datagrams). Only a few batches wait at a time: while they do, datagrams wait in the socket,
// and the system drops what it cannot hold.
//
// Thread: made, keyed and destroyed on one thread; the handler runs on the reader's thread.
class UdpDatagramReader {
public:
    struct Opened {
        RavuDatagram datagram;
        sockaddr_storage sender;
        socklen_t senderLength;
    };
    using Batch = std::vector<Opened>;
    using BatchHandler = std::function<void(Batch)>;

    static constexpr std::size_t kBatchSize = 64;
    static constexpr int kMostWaitingBatches = 4;

    // Reads `fd`, a bound datagram socket the caller keeps open until the reader is gone.
    UdpDatagramReader(int fd, const RavuCipher& key, NonceReplayGuard& replays, BatchHandler handOn);
    // Stops the thread and waits for it: at most the batch it is reading.
    ~UdpDatagramReader();

    UdpDatagramReader(const UdpDatagramReader&) = delete;
    UdpDatagramReader& operator=(const UdpDatagramReader&) = delete;

    // Datagrams read from now on open with this key.
    void setKey(const RavuCipher& key);
    // The receiver is done with one batch it was handed.
    void batchTaken();

private:
    struct Buffers;

    void run();
    bool waitForRoom();
    void readOneBatch(Buffers& buffers);
    std::shared_ptr<const RavuCipher> currentKey();

    const int m_fd;
    NonceReplayGuard& m_replays;
    const BatchHandler m_handOn;
    int m_wake = -1;  // an eventfd that ends the wait for the socket

    std::mutex m_mutex;
    std::condition_variable m_room;
    std::shared_ptr<const RavuCipher> m_key;
    int m_waitingBatches = 0;
    bool m_stopping = false;
    std::thread m_thread;  // last: starts once the fields above exist
};

}  // namespace ravu
