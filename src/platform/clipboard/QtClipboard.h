#pragma once

#include <QObject>
#include <memory>

#include "platform/clipboard/Clipboard.h"

class QMimeData;

namespace ravu::platform {

class X11ClipboardTargets;

// QClipboard's "clipboard" mode (not the X primary selection). Needs a QGuiApplication. On X11,
// what another program offers is asked on a connection of our own (X11ClipboardTargets), since
// Qt would wait for the owner on the main thread; what we offer ourselves, and every offer on
// other platforms, is known without asking anyone.
class QtClipboard final : public QObject, public Clipboard {
    Q_OBJECT
public:
    QtClipboard();
    ~QtClipboard() override;

    std::int64_t changeCount() const override { return m_changeCount; }
    void askContentKind(ContentKindAnswer answer) override;
    void setPngImage(std::vector<std::uint8_t> png) override;
    void setText(const std::string& text, TextSensitivity sensitivity) override;
    std::string text() const override;
    void clear() override;

private:
    void replaceContent(QMimeData* mime);

    std::int64_t m_changeCount = 0;
    std::unique_ptr<X11ClipboardTargets> m_otherOwners;  // on X11 only
};

}  // namespace ravu::platform
