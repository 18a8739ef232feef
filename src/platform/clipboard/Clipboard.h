#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ravu::platform {

enum class TextSensitivity { Ordinary, Secret };

// What the clipboard holds, as clients are told it.
enum class ClipboardContentKind { empty, text, image };

// The desktop's clipboard, with a change counter of our own: it rises by one for every change of
// the content, ours and other programs', so a watcher that remembers a count can tell whether
// anything happened since. Create one for the process and share it. Main thread only.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    virtual std::int64_t changeCount() const = 0;
    // Nothing when the clipboard's owner did not say in time what it offers.
    using ContentKindAnswer = std::function<void(std::optional<ClipboardContentKind>)>;
    // Asks what kind of content the clipboard offers, from the list of what it offers alone
    // (ClipboardTargets.h), never fetching the content and never waiting for another program:
    // `answer` runs on the main thread, at once when nobody else need be asked, else later.
    virtual void askContentKind(ContentKindAnswer answer) = 0;
    // Replaces the content with one image, offered as "image/png".
    virtual void setPngImage(std::vector<std::uint8_t> png) = 0;
    // Replaces the content with plain UTF-8 text. Sensitive text is marked so that clipboard
    // managers leave it out of their history.
    virtual void setText(const std::string& text, TextSensitivity sensitivity) = 0;
    // The plain text now on the clipboard (empty when it holds none).
    virtual std::string text() const = 0;
    virtual void clear() = 0;
};

struct HostDesktop;

// The clipboard of the running QGuiApplication. On Wayland a client reads the clipboard only
// while one of its windows has the focus, so what it reports is what Qt can read then; the log
// says so.
std::unique_ptr<Clipboard> makeClipboard(const HostDesktop& desktop);

}  // namespace ravu::platform
