#include "platform/clipboard/QtClipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <string>
#include <vector>

#include "platform/HostDesktop.h"
#include "platform/Logging.h"
#include "platform/QueuedCall.h"
#include "platform/clipboard/ClipboardTargets.h"
#include "platform/clipboard/X11ClipboardTargets.h"

namespace ravu::platform {

QtClipboard::QtClipboard() {
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard) ++m_changeCount;
    });
    if (QGuiApplication::platformName() == QLatin1String("xcb")) m_otherOwners = X11ClipboardTargets::connect();
}

// The asking thread ends while this receiver of its answers is still whole.
QtClipboard::~QtClipboard() { m_otherOwners.reset(); }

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

void QtClipboard::askContentKind(ContentKindAnswer answer) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (m_otherOwners && !clipboard->ownsClipboard()) {
        m_otherOwners->ask([this, answer = std::move(answer)](std::optional<ClipboardContentKind> kind) {
            postQueued(this, [answer, kind] { answer(kind); });
        });
        return;
    }
    // Our own offer, or one whose list of types is here already (Wayland, offscreen).
    const QMimeData* mime = clipboard->mimeData(QClipboard::Clipboard);
    std::vector<std::string> formats;
    if (mime != nullptr) {
        for (const QString& format : mime->formats()) formats.push_back(format.toStdString());
    }
    answer(contentKindOfTargets(formats, kImageTargets, kOfferTargets));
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
