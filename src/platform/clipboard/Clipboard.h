#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ravu::platform {

// What the clipboard holds, as clients are told it.
enum class ClipboardContentKind { empty, text, image };

// The desktop's clipboard, with a change counter of our own: it rises by one for every change of
// the content, ours and other programs', so a watcher that remembers a count can tell whether
// anything happened since. Create one for the process and share it. Main thread only.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    virtual std::int64_t changeCount() const = 0;
    // An image when one of PNG, TIFF or JPEG is offered; otherwise text when there is non-empty
    // text or any other real content; otherwise empty.
    virtual ClipboardContentKind contentKind() const = 0;
    // Replaces the content with one image, offered as "image/png".
    virtual void setPngImage(std::vector<std::uint8_t> png) = 0;
};

// The clipboard of the running QGuiApplication.
std::unique_ptr<Clipboard> makeClipboard();

}  // namespace ravu::platform
