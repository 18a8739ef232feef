#include "companion/ui/PairingQRCode.h"

#include <qrencode.h>

#include <QPainter>
#include <QQuickWindow>
#include <QtMath>
#include <memory>

namespace ravu::ui {
namespace {

using QRCodePointer = std::unique_ptr<QRcode, decltype(&QRcode_free)>;

}  // namespace

QRMatrix encodeQRCode(const QByteArray& text) {
    if (text.isEmpty()) return {};
    // Version 0: the smallest version that holds the data.
    QRCodePointer code(QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()),
                                         0, QR_ECLEVEL_M),
                       &QRcode_free);
    if (!code) return {};
    QRMatrix matrix{code->width, std::vector<bool>(static_cast<std::size_t>(code->width) * code->width)};
    for (std::size_t i = 0; i < matrix.dark.size(); ++i) matrix.dark[i] = (code->data[i] & 1) != 0;
    return matrix;
}

PairingQRCode::PairingQRCode(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // Module edges stay sharp: no smoothing anywhere.
    setAntialiasing(false);
    setFillColor(Qt::white);
}

void PairingQRCode::setUri(const QString& uri) {
    if (uri == m_uri) return;
    m_uri = uri;
    m_matrix = encodeQRCode(uri.toUtf8());
    Q_EMIT uriChanged();
    update();
}

void PairingQRCode::paint(QPainter* painter) {
    if (m_matrix.empty()) return;
    // The code fills the item's square. Module edges fall on whole device pixels, so no module is
    // blurred; where the size does not divide evenly, modules differ by one pixel.
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int edgePixels = qFloor(qMin(width(), height()) * scale);
    const int count = m_matrix.width;
    const auto boundary = [&](int module) { return qRound(qreal(module) * edgePixels / count) / scale; };
    const QPointF origin((width() - edgePixels / scale) / 2, (height() - edgePixels / scale) / 2);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < count; ++column) {
            if (!m_matrix.dark[static_cast<std::size_t>(row) * count + column]) continue;
            painter->drawRect(QRectF(QPointF(origin.x() + boundary(column), origin.y() + boundary(row)),
                                     QPointF(origin.x() + boundary(column + 1), origin.y() + boundary(row + 1))));
        }
    }
}

}  // namespace ravu::ui
