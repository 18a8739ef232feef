#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>

#include "companion/server/ReplayWindowFile.h"
#include "core/support/SerialQueue.h"

namespace ravu {

class InputClock;
class MainThreadRelay;
class NonceReplayGuard;

// Keeps the replay window across runs, so a recorded frame or datagram is refused after a
// restart too: loaded when made, saved a few seconds after the first nonce that is not saved yet
// (nothing runs while nothing changes) and at saveNow(), forgotten with the secret. Writes run on
// a thread of their own; a failed one is logged, once until a write succeeds again.
//
// Thread: the main thread; the guard may accept nonces on any thread.
class ReplayWindowStore {
public:
    static constexpr std::chrono::seconds kSaveDelay{3};

    ReplayWindowStore(NonceReplayGuard& guard, const std::filesystem::path& folder, ByteView secret, InputClock& clock);
    // Saves what is not saved yet and waits for the writes.
    ~ReplayWindowStore();

    ReplayWindowStore(const ReplayWindowStore&) = delete;
    ReplayWindowStore& operator=(const ReplayWindowStore&) = delete;

    // Hands what is not saved yet to the writer.
    void saveNow();
    // The secret was replaced: what was accepted under the old one is forgotten, here and on disk.
    void forget(ByteView newSecret);

private:
    void scheduleSave();

    NonceReplayGuard& m_guard;
    InputClock& m_clock;
    ReplayWindowFile::Fingerprint m_fingerprint;
    std::shared_ptr<ReplayWindowFile> m_file;  // used on the writer's thread only
    std::shared_ptr<std::atomic<bool>> m_failureLogged = std::make_shared<std::atomic<bool>>(false);
    bool m_saveScheduled = false;
    QObject m_context;  // the main-thread receiver of the timer and of posts from other threads
    std::shared_ptr<MainThreadRelay> m_mainThread;
    SerialQueue m_writer{"replay.save"};  // last: its thread stops before the fields above go
};

}  // namespace ravu
