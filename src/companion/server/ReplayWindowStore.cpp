#include "companion/server/ReplayWindowStore.h"

#include "companion/input/InputClock.h"
#include "companion/server/NonceReplayGuard.h"
#include "platform/Logging.h"
#include "platform/MainThreadRelay.h"

namespace ravu {

ReplayWindowStore::ReplayWindowStore(NonceReplayGuard& guard, const std::filesystem::path& folder, ByteView secret,
                                     InputClock& clock)
    : m_guard(guard),
      m_clock(clock),
      m_fingerprint(ReplayWindowFile::fingerprintOf(secret)),
      m_file(std::make_shared<ReplayWindowFile>(folder / ReplayWindowFile::kFileName, guard.capacity())),
      m_mainThread(std::make_shared<MainThreadRelay>(&m_context)) {
    m_guard.restore(m_file->load(m_fingerprint));
    m_guard.setOnFirstUnsaved([relay = m_mainThread, this] { relay->run([this] { scheduleSave(); }); });
}

ReplayWindowStore::~ReplayWindowStore() {
    m_guard.setOnFirstUnsaved({});
    m_mainThread->detach();
    saveNow();
    m_writer.stop();
}

void ReplayWindowStore::scheduleSave() {
    if (std::exchange(m_saveScheduled, true)) return;
    m_clock.callAfter(kSaveDelay, &m_context, [this] { saveNow(); });
}

void ReplayWindowStore::saveNow() {
    m_saveScheduled = false;
    auto nonces = m_guard.takeUnsaved();
    if (nonces.empty()) return;
    m_writer.post(
        [file = m_file, fingerprint = m_fingerprint, nonces = std::move(nonces), failureLogged = m_failureLogged] {
            if (const auto error = file->append(fingerprint, nonces)) {
                if (!failureLogged->exchange(true)) {
                    qCWarning(lcNetwork, "Could not save the replay window to %s: %s", file->path().c_str(),
                              error.message().c_str());
                }
                return;
            }
            failureLogged->store(false);
        });
}

void ReplayWindowStore::forget(ByteView newSecret) {
    m_guard.clear();
    m_fingerprint = ReplayWindowFile::fingerprintOf(newSecret);
    m_writer.post([file = m_file] { file->remove(); });
}

}  // namespace ravu
