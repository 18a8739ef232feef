#pragma once

#include "core/support/Bytes.h"

namespace ravu::RavuADPCMCodec {

// IMA ADPCM, about 4:1, for 16-bit signed little-endian mono PCM. Our own stream layout:
//   bytes 0-1  the first sample, stored exactly (signed, little-endian)
//   byte 2     initial step index (written 0; read as min(value, 88))
//   byte 3     bit 0 set: odd number of codes, the last byte's high nibble is unused
//   then       one 4-bit code per further sample, the earlier code in the low nibble.
// Pure functions; callable from any thread.

// An empty result for fewer than 2 bytes; a trailing odd byte is ignored.
Bytes encode(ByteView pcm16Data);

// An empty result for fewer than 4 bytes. The code count follows from the byte count and the
// odd flag, so nothing beyond it is read.
Bytes decode(ByteView adpcmData);

}  // namespace ravu::RavuADPCMCodec
