/*
 * Checks that audio collected in a growing buffer can be read through snapshots which later
 * appends don't disturb. Bytes go in through append or prepend and come out through snapshot,
 * which leaves the buffer as it was, or take, which empties it. The result is then compared as
 * joined bytes or as float samples.
 */
#include <gtest/gtest.h>

#include "core/audio/PcmAudio.h"
#include "core/audio/RavuAudioUtilities.h"

namespace ravu {
namespace {

Bytes countingBytes(std::size_t count, std::uint8_t first = 0) {
    Bytes bytes(count);
    // The cast wraps modulo 256, and since 7 is odd, 256 bytes in a row all differ, so a lost or
    // shifted block shows up in a comparison.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + 7 * i);
    return bytes;
}

TEST(PcmBuffer, ASnapshotKeepsWhatItSawWhileTheBufferGrows) {
    PcmBuffer buffer;
    const Bytes first = countingBytes(641);  // chunks of odd length split samples between blocks
    const Bytes second = countingBytes(333, 3);
    buffer.append(first);
    const PcmAudio early = buffer.snapshot();
    buffer.append(second);
    const PcmAudio later = buffer.snapshot();
    buffer.append(first);

    EXPECT_EQ(early.joined(), first);
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(later.joined(), both);
    EXPECT_EQ(later.size(), both.size());
    EXPECT_EQ(later.floatSamples(), RavuAudioUtilities::pcm16ToFloatSamples(both));
    EXPECT_EQ(buffer.size(), both.size() + first.size());
}

TEST(PcmBuffer, TakeEmptiesItAndPrependPutsAudioBackInFront) {
    PcmBuffer buffer;
    buffer.append(countingBytes(100));
    const PcmAudio taken = buffer.take();
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(taken.size(), 100u);

    buffer.append(countingBytes(10, 1));
    buffer.prepend(taken, 41);  // the newest whole samples: 40 bytes
    const Bytes all = taken.joined();
    Bytes expected(all.end() - 40, all.end());
    const Bytes after = countingBytes(10, 1);
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(buffer.snapshot().joined(), expected);
    buffer.prepend(taken, 1000);  // no more than there is
    // 10 appended bytes, 40 from the first prepend and all 100 of the taken ones, although 1000
    // were allowed.
    EXPECT_EQ(buffer.size(), 150u);
}

TEST(PcmAudio, FromBytesAndEmpty) {
    EXPECT_TRUE(PcmAudio().floatSamples().empty());
    EXPECT_TRUE(PcmAudio(Bytes{0x7f}).floatSamples().empty());
    EXPECT_EQ(PcmAudio(Bytes{0x00, 0x80, 0xff, 0x7f}).floatSamples(), (std::vector<float>{-1.0f, 32767.0f / 32768.0f}));
}

}  // namespace
}  // namespace ravu
