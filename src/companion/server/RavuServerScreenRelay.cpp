#include "companion/server/RavuServer.h"

namespace ravu {

// Frames and statuses go to the channel the subscriber's session holds when they are sent.
std::unique_ptr<ScreenRelay> RavuServer::makeScreenRelay() {
    return std::make_unique<ScreenRelay>(ScreenRelay::Links{
        m_services.screenStreamers,
        [this](const Uuid& sessionID) -> std::shared_ptr<RavuTransportChannel> {
            const Session* session = findSession(sessionID);
            return session != nullptr ? session->channel : nullptr;
        },
        [this](const RavuControlMessage& message) { return RavuFrameCodec::encode(message, *m_cipher); },
        m_services.telemetry});
}

void RavuServer::startOrUpdateScreenStream(const ScreenStreamConfig& config, const Uuid& sessionID) {
    m_screenRelay->startOrUpdate(config, sessionID);
}

void RavuServer::stopScreenStream() { m_screenRelay->stop(); }

}  // namespace ravu
