#include "platform/clipboard/QtClipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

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
    const std::int64_t before = m_changeCount;
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    // Platforms that do not report our own writes still count as changed.
    if (m_changeCount == before) ++m_changeCount;
}

std::unique_ptr<Clipboard> makeClipboard() { return std::make_unique<QtClipboard>(); }

}  // namespace ravu::platform
