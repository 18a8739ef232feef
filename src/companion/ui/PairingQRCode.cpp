/*
 * Encodes the URI into a matrix of modules and paints it with a whole number of device pixels per
 * module. A new URI rebuilds the matrix, and the implicit size is worked out again whenever the
 * matrix, the target size or the screen's pixel ratio changes. Painting uses the same module
 * calculation as sizing, so at its implicit size the item is filled exactly by the code.
 */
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
    QRCodePointer code(QRcode_encodeData(static_cast<int>(text.size()),
                                         reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M),
                       &QRcode_free);
    if (!code) return {};
    QRMatrix matrix{code->width, std::vector<bool>(static_cast<std::size_t>(code->width) * code->width)};
    // libqrencode gives one byte per module with the colour in the lowest bit; the other bits
    // describe the module's role and must be masked off.
    for (std::size_t i = 0; i < matrix.dark.size(); ++i) matrix.dark[i] = (code->data[i] & 1) != 0;
    return matrix;
}

PairingQRCode::PairingQRCode(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // Module edges stay sharp: no smoothing anywhere.
    setAntialiasing(false);
    // The fill covers the whole item, so paint() has to draw the dark modules only.
    setFillColor(Qt::white);
}

void PairingQRCode::setUri(const QString& uri) {
    if (uri == m_uri) return;
    m_uri = uri;
    // Matrix and size are renewed before the signal goes out, so a handler that reads hasCode or
    // moduleCount sees the new code.
    m_matrix = encodeQRCode(uri.toUtf8());
    updateImplicitSize();
    Q_EMIT uriChanged();
    update();
}

void PairingQRCode::setTargetSize(qreal size) {
    if (qFuzzyCompare(size, m_targetSize)) return;
    m_targetSize = size;
    updateImplicitSize();
    Q_EMIT targetSizeChanged();
}

int PairingQRCode::modulePixels(int moduleCount, qreal targetSize, qreal devicePixelRatio) {
    if (moduleCount <= 0) return 0;
    // With 41 modules, a target of 126 and a ratio of 2, 252 / 41 is 6.1, so a module takes 6
    // pixels and the edge is 246 / 2 = 123. With 77 modules at ratio 1 the result 1 is raised to
    // 2, and the edge grows to 154.
    return qMax(2, qFloor(targetSize * devicePixelRatio / moduleCount));
}

qreal PairingQRCode::devicePixelRatio() const { return window() ? window()->effectiveDevicePixelRatio() : 1.0; }

void PairingQRCode::itemChange(ItemChange change, const ItemChangeData& data) {
    // Another window or screen can have another pixel ratio, which changes how many whole pixels
    // fit a module.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) updateImplicitSize();
    QQuickPaintedItem::itemChange(change, data);
}

void PairingQRCode::updateImplicitSize() {
    const qreal scale = devicePixelRatio();
    const qreal edge = modulePixels(m_matrix.width, m_targetSize, scale) * m_matrix.width / scale;
    setImplicitSize(edge, edge);
}

void PairingQRCode::paint(QPainter* painter) {
    if (m_matrix.empty()) return;
    const qreal scale = devicePixelRatio();
    const int count = m_matrix.width;
    const qreal module = modulePixels(count, m_targetSize, scale) / scale;
    // Centred on whole device pixels, so no module edge is blurred.
    const QPointF origin(qRound((width() - module * count) / 2 * scale) / scale,
                         qRound((height() - module * count) / 2 * scale) / scale);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < count; ++column) {
            if (!m_matrix.dark[static_cast<std::size_t>(row) * count + column]) continue;
            painter->drawRect(QRectF(origin.x() + column * module, origin.y() + row * module, module, module));
        }
    }
}

}  // namespace ravu::ui
