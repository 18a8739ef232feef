#include "platform/clipboard/QtClipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

#include "platform/HostDesktop.h"
#include "platform/Logging.h"

namespace ravu::platform {

QtClipboard::QtClipboard() {
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard) ++m_changeCount;
    });
}

void QtClipboard::setPngImage(std::vector<std::uint8_t> png) {
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"),
                  QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size())));
    replaceContent(mime);
}

void QtClipboard::setText(const std::string& text, TextSensitivity sensitivity) {
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(text));
    // The hint clipboard managers of the desktop read to keep a secret out of their history.
    if (sensitivity == TextSensitivity::Secret) {
        mime->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    }
    replaceContent(mime);
}

std::string QtClipboard::text() const {
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard).toStdString();
}

void QtClipboard::clear() { replaceContent(new QMimeData); }

void QtClipboard::replaceContent(QMimeData* mime) {
    const std::int64_t before = m_changeCount;
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    // Platforms that do not report our own writes still count as changed.
    if (m_changeCount == before) ++m_changeCount;
}

ClipboardContentKind QtClipboard::contentKind() const {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (mime == nullptr) return ClipboardContentKind::empty;
    const QStringList formats = mime->formats();
    for (const char* image : {"image/png", "image/tiff", "image/jpeg"}) {
        if (formats.contains(QLatin1String(image))) return ClipboardContentKind::image;
    }
    if (!mime->text().isEmpty()) return ClipboardContentKind::text;
    // X11 selection owners also offer these targets, which describe the offer, not content.
    static const QStringList kPseudoTargets = {QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"),
                                               QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS")};
    const bool hasContent = std::any_of(formats.begin(), formats.end(),
                                        [](const QString& format) { return !kPseudoTargets.contains(format); });
    return hasContent ? ClipboardContentKind::text : ClipboardContentKind::empty;
}

std::unique_ptr<Clipboard> makeClipboard(const HostDesktop& desktop) {
    if (desktop.backend == DesktopBackend::portal) {
        qCInfo(lcNetwork,
               "clipboard status: Wayland lets a program read the clipboard only while it has the focus; "
               "clients are told what can be read");
    }
    return std::make_unique<QtClipboard>();
}

}  // namespace ravu::platform
