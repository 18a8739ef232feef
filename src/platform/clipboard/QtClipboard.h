#pragma once

#include <QObject>

class QMimeData;

#include "platform/clipboard/Clipboard.h"

namespace ravu::platform {

// QClipboard's "clipboard" mode (not the X primary selection). Needs a QGuiApplication.
class QtClipboard final : public QObject, public Clipboard {
    Q_OBJECT
public:
    QtClipboard();

    std::int64_t changeCount() const override { return m_changeCount; }
    ClipboardContentKind contentKind() const override;
    void setPngImage(std::vector<std::uint8_t> png) override;
    void setText(const std::string& text, TextSensitivity sensitivity) override;
    std::string text() const override;
    void clear() override;

private:
    void replaceContent(QMimeData* mime);

    std::int64_t m_changeCount = 0;
};

}  // namespace ravu::platform
