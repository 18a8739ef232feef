/*
 * Turns each datagram case into a tag byte plus its fields, and back. Encoding visits the variant
 * and appends the fields in wire order through a small writer. Decoding checks the tag, then the
 * exact length, and only then reads at fixed offsets. The tags, the length table, the encoders and
 * those offsets describe one layout and must change together.
 */
#include "core/protocol/RavuDatagram.h"

#include <algorithm>
#include <array>
#include <bit>

#include "core/protocol/RavuProtocolError.h"
#include "core/support/LittleEndian.h"

namespace ravu {

namespace {

// Wire tags, 1 to 7 in case order; any other byte is no tag.
enum class Tag : std::uint8_t { pointerMove = 1, scroll, click, pointerButton, pinchZoom, ping, pong };

// Total size by tag, tag byte included; slot 0 is a filler because no tag is 0. Scroll, for
// example, takes 1 + 4 + 4 + 1 = 10.
constexpr std::array<std::size_t, 8> kLengthByTag = {0, 9, 10, 3, 3, 5, 9, 9};

class Writer {
public:
    explicit Writer(Tag tag) {
        // Covers the longest case, 10 bytes, in one allocation.
        m_bytes.reserve(12);
        m_bytes.push_back(static_cast<std::uint8_t>(tag));
    }
    void u8(std::uint8_t value) { m_bytes.push_back(value); }
    void u64(std::uint64_t value) { appendLittleEndian(m_bytes, value); }
    // The bit pattern travels unchanged, so infinities and negative zero survive the round trip.
    void f32(float value) { appendLittleEndian(m_bytes, std::bit_cast<std::uint32_t>(value)); }
    // Moves the buffer out, so the writer is finished after this call.
    Bytes take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

std::uint64_t readU64(ByteView data, std::size_t offset) { return readLittleEndian<std::uint64_t>(data, offset); }

float readF32(ByteView data, std::size_t offset) {
    return std::bit_cast<float>(readLittleEndian<std::uint32_t>(data, offset));
}

[[noreturn]] void malformed() { throw RavuProtocolError(RavuProtocolError::Code::malformedDatagram); }

// An unknown button is malformedDatagram rather than invalidDatagramTag, since the tag was already
// accepted.
RavuDatagram::MouseButton readButton(std::uint8_t raw) {
    const auto button = mouseButtonFromRaw(raw);
    if (!button) malformed();
    return *button;
}

}  // namespace

std::optional<RavuDatagram::MouseButton> mouseButtonFromRaw(std::uint8_t raw) {
    // The bound is the highest button, middle = 2. A new button needs it raised, or decode refuses
    // that button.
    if (raw > 2) return std::nullopt;
    return static_cast<RavuDatagram::MouseButton>(raw);
}

std::optional<RavuDatagram::ScrollPhase> scrollPhaseFromRaw(std::uint8_t raw) {
    // The bound is the highest phase, momentum = 4, and must grow with the enum.
    if (raw > 4) return std::nullopt;
    return static_cast<RavuDatagram::ScrollPhase>(raw);
}

Bytes RavuDatagram::encode() const {
    // One overload per alternative: a case added to the variant without one here does not compile.
    struct Encoder {
        Bytes operator()(const PointerMove& c) const {
            Writer w(Tag::pointerMove);
            w.f32(c.dx);
            w.f32(c.dy);
            return w.take();
        }
        Bytes operator()(const Scroll& c) const {
            Writer w(Tag::scroll);
            w.f32(c.dx);
            w.f32(c.dy);
            w.u8(rawValue(c.phase));
            return w.take();
        }
        Bytes operator()(const Click& c) const {
            Writer w(Tag::click);
            w.u8(rawValue(c.button));
            w.u8(c.count);
            return w.take();
        }
        Bytes operator()(const PointerButton& c) const {
            Writer w(Tag::pointerButton);
            w.u8(rawValue(c.button));
            w.u8(c.isDown ? 1 : 0);
            return w.take();
        }
        Bytes operator()(const PinchZoom& c) const {
            Writer w(Tag::pinchZoom);
            w.f32(c.delta);
            return w.take();
        }
        Bytes operator()(const Ping& c) const {
            Writer w(Tag::ping);
            w.u64(c.timestampMicros);
            return w.take();
        }
        Bytes operator()(const Pong& c) const {
            Writer w(Tag::pong);
            w.u64(c.timestampMicros);
            return w.take();
        }
    };
    return std::visit(Encoder{}, m_value);
}

bool RavuDatagram::isEncodedLength(std::size_t size) {
    // Sizes 3, 5, 9 and 10 pass. A match does not settle the case, as 9 bytes may be a move, a
    // ping or a pong.
    return size > 0 && std::find(kLengthByTag.begin() + 1, kLengthByTag.end(), size) != kLengthByTag.end();
}

RavuDatagram RavuDatagram::decode(ByteView data) {
    // Emptiness comes first because the other tests read the first byte; the range test keeps the
    // table lookup below in bounds.
    if (data.empty() || data[0] < 1 || data[0] >= kLengthByTag.size()) {
        throw RavuProtocolError(RavuProtocolError::Code::invalidDatagramTag);
    }
    const auto tag = static_cast<Tag>(data[0]);
    // Equality also refuses trailing bytes, and it keeps every offset read below inside the data.
    if (data.size() != kLengthByTag[data[0]]) malformed();

    switch (tag) {
        case Tag::pointerMove:
            return pointerMove(readF32(data, 1), readF32(data, 5));
        case Tag::scroll: {
            const auto phase = scrollPhaseFromRaw(data[9]);
            if (!phase) malformed();
            return scroll(readF32(data, 1), readF32(data, 5), *phase);
        }
        case Tag::click:
            return click(readButton(data[1]), data[2]);
        case Tag::pointerButton:
            // Any non-zero byte means pressed, though the encoder writes only 1.
            return pointerButton(readButton(data[1]), data[2] != 0);
        case Tag::pinchZoom:
            return pinchZoom(readF32(data, 1));
        case Tag::ping:
            return ping(readU64(data, 1));
        case Tag::pong:
            return pong(readU64(data, 1));
    }
    // No tag that passed the range check gets here; it closes the function after a switch without
    // a default.
    throw RavuProtocolError(RavuProtocolError::Code::invalidDatagramTag);
}

}  // namespace ravu
