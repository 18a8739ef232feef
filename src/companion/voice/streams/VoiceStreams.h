#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "companion/network/RavuTransportChannel.h"
#include "companion/voice/streams/VoiceStreamBuffer.h"
#include "core/protocol/ControlSettings.h"
#include "core/protocol/RavuControlMessage.h"

namespace ravu {

class DictationEngine;
class InputInjector;

// The sessions' dictation streams: buffering, speech and pause detection, live previews, live
// commits, the final pass, and the dictated characters not yet submitted with Return. The server
// owns it and hands it every voice message. Main thread; transcriptions run on the engine's
// worker while this waits in coroutines, so streams of several sessions interleave.
class VoiceStreams : public QObject {
    Q_OBJECT

public:
    // Seals and sends one message on a session's channel.
    using Sender = std::function<void(RavuTransportChannel&, const RavuControlMessage&)>;

    static constexpr std::int64_t kLowestSampleRate = 8'000;
    static constexpr std::int64_t kHighestSampleRate = 192'000;

    VoiceStreams(InputInjector& injector, DictationEngine& engine, Sender send, QObject* parent = nullptr);
    ~VoiceStreams() override;

    // The open streams (not those in their final pass) and the counts, for inspection.
    const std::unordered_map<Uuid, std::shared_ptr<VoiceStreamBuffer>>& activeVoiceStreams() const { return m_streams; }
    const std::unordered_map<Uuid, std::int64_t>& unsubmittedCharCounts() const { return m_unsubmitted; }

    // A new stream for the session, replacing the one it had; sends listening. A sample rate
    // outside 8,000 to 192,000 Hz is refused with a failed status: the session then has a stream
    // that drops its audio until the next start, so no chunk opens one at another rate.
    void open(const Uuid& sessionID, const VoiceSessionConfig& config,
              const std::shared_ptr<RavuTransportChannel>& channel);
    // Drops the session's stream and ends a final pass under way with a failed status
    // "Cancelled", typing nothing; hands back the number of dictated characters typed since the
    // last Return, forgetting it.
    std::int64_t discard(const Uuid& sessionID);
    // The session pressed Return or Escape: its dictated text is submitted or left alone.
    void forgetUnsubmitted(const Uuid& sessionID);
    // The session ended: its open stream goes without erasing anything, but a final pass under
    // way still types what was said (and presses Return when asked), sending no status; its
    // count goes when that pass is over. A live commit still running is dropped.
    void endSession(const Uuid& sessionID);
    // The server stopped: every stream goes, final passes too; the counts stay.
    void dropAllStreams();

    // One chunk of 16-bit PCM for the session's stream, opening one at 16 kHz when it has none.
    void handleIncomingVoiceChunk(const Bytes& chunk, const Uuid& sessionID,
                                  const std::shared_ptr<RavuTransportChannel>& channel);
    // Ends the session's stream with a final transcription that types the text.
    void finishVoiceStream(const Uuid& sessionID, const Uuid& voiceSessionID, bool pressReturn,
                           const std::shared_ptr<RavuTransportChannel>& channel);

    // Root mean square of little-endian 16-bit samples scaled to ±1, summed in single precision;
    // an odd last byte is ignored, fewer than two bytes give 0.
    static float pcm16RMS(ByteView chunk);

private:
    using Stream = std::shared_ptr<VoiceStreamBuffer>;
    using Channel = std::shared_ptr<RavuTransportChannel>;

    // A stream in its final pass, out of the map of open streams.
    struct FinishingStream {
        Uuid sessionID;
        Stream stream;
        Uuid voiceSessionID;
        Channel channel;
        bool sessionEnded = false;  // its statuses have nowhere to go
    };

    void sendStatus(RavuTransportChannel& channel, VoiceStatusUpdate status);
    std::string withLeadingSpace(const Uuid& sessionID, const VoiceStreamBuffer& stream, const std::string& text) const;
    void countTyped(const Uuid& sessionID, const std::string& typed);
    void startLiveCommit(const Uuid& sessionID, const Stream& stream, const ControlSettings& settings,
                         const Channel& channel);
    void startPreview(const Stream& stream, DictationEngineMode mode, const Channel& channel);
    void endStream(const Stream& stream);
    void cancelCommit(VoiceStreamBuffer& stream);
    // Sends a status of the final pass of `stream` unless its session has ended.
    void sendFinalStatus(const Stream& stream, RavuTransportChannel& channel, VoiceStatusUpdate status);

    QCoro::Task<> runLiveCommit(Uuid sessionID, Stream stream, PcmAudio audio, DictationEngineMode mode,
                                bool smartPolish, Channel channel, std::shared_ptr<QPromise<void>> done);
    QCoro::Task<> runPreview(Stream stream, PcmAudio audio, DictationEngineMode mode, std::string committedAtStart,
                             Channel channel);
    QCoro::Task<> runFinalPass(Uuid sessionID, Stream stream, Uuid voiceSessionID, bool pressReturn, Channel channel);
    void typeFinalText(const Uuid& sessionID, const VoiceStreamBuffer& stream, const std::string& text,
                       bool pressReturn);

    InputInjector& m_injector;
    DictationEngine& m_engine;
    Sender m_send;
    std::unordered_map<Uuid, Stream> m_streams;
    std::vector<FinishingStream> m_finishing;
    std::unordered_map<Uuid, std::int64_t> m_unsubmitted;
};

}  // namespace ravu
