// Whisper's and the polish model's compute threads: as many as the processors the process may
// use (not the machine's), so a pinned or throttled companion does not oversubscribe its CPUs.

#include <gtest/gtest.h>
#include <whisper.h>

#include "companion/voice/polish/LlamaPolishSession.h"
#include "companion/voice/whisper/WhisperCppPipeline.h"
#include "testing/PinnedThread.h"

namespace ravu::testing {
namespace {

TEST(ComputeThreads, FollowTheAffinityOfTheCaller) {
    if (allowedProcessors() < 3) GTEST_SKIP() << "needs more than 2 CPUs";
    const WhisperAbortFlags abort;
    struct Case {
        int processors;
        int whisperThreads;
        int llamaThreads;
    };
    for (const Case c : {Case{2, 2, 2}, Case{1, 1, 1}}) {
        SCOPED_TRACE(c.processors);
        onThreadPinnedTo(c.processors, [&] {
            EXPECT_EQ(whisperDecodingParameters(WhisperRecognitionSettings{}, {}, &abort).n_threads, c.whisperThreads);
            EXPECT_EQ(LlamaPolishSession::defaultThreadCount(), c.llamaThreads);
        });
    }
    // Asked for explicitly, the count stands.
    EXPECT_EQ(whisperDecodingParameters(WhisperRecognitionSettings{.threads = 3}, {}, &abort).n_threads, 3);
}

}  // namespace
}  // namespace ravu::testing
