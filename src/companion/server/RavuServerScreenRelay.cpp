#include "companion/screen/MacScreenStreamer.h"
#include "companion/server/RavuServer.h"

namespace ravu {

// Watching the screen is not offered yet: a request starts no stream.
void RavuServer::startOrUpdateScreenStream(const ScreenStreamConfig& /*config*/, const Uuid& /*sessionID*/) {}

void RavuServer::stopScreenStream() {
    m_screenSubscriberID.reset();
    m_pendingVideoSends = 0;
    m_droppedVideoSinceKeyFrame = false;
    if (const auto streamer = std::move(m_screenStreamer)) streamer->stopInternal(true);
}

}  // namespace ravu
