/*
 * Renders an SVG from the program's resources into a square image and paints it centred in the
 * item. Changing the name or colour requests a repaint, and paint() then calls render(), which
 * loads the file again on each call. A slash in the name decides both where the file is looked up
 * and that its own colours are kept.
 */
#include "companion/ui/SymbolIcon.h"

#include <QFile>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>
#include <QtMath>

namespace ravu::ui {

SymbolIcon::SymbolIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(m_size, m_size);
    setAntialiasing(true);
}

void SymbolIcon::setName(const QString& name) {
    if (name == m_name) return;
    m_name = name;
    Q_EMIT nameChanged();
    update();
}

void SymbolIcon::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

// The size feeds only the implicit size; paint() goes by the item's actual width and height, so no
// repaint is requested here.
void SymbolIcon::setSize(qreal size) {
    if (qFuzzyCompare(size, m_size)) return;
    m_size = size;
    setImplicitSize(size, size);
    Q_EMIT sizeChanged();
}

bool SymbolIcon::isValid() const { return !m_name.isEmpty() && QFile::exists(resourcePath(m_name)); }

namespace {

bool isPicture(const QString& name) { return name.contains(QLatin1Char('/')); }

}  // namespace

QString SymbolIcon::resourcePath(const QString& name) {
    if (isPicture(name)) return QStringLiteral(":/qt/qml/Ravu/Ui/%1.svg").arg(name);
    return QStringLiteral(":/qt/qml/Ravu/Ui/symbols/%1.svg").arg(name);
}

QImage SymbolIcon::render(const QString& name, const QColor& color, int pixels) {
    if (name.isEmpty() || pixels <= 0) return {};
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid()) return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    if (isPicture(name)) return image;
    // Keep the symbol's coverage, replace its colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn scales the fill by the alpha already there: an edge pixel at alpha 0.5 gets an
    // opaque tint at 0.5.
    painter.fillRect(image.rect(), color);
    return image;
}

void SymbolIcon::paint(QPainter* painter) {
    const qreal edge = qMin(width(), height());
    if (edge <= 0) return;
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rendered in device pixels to stay sharp: an edge of 16 at scale 1.5 gives 24 pixels, which
    // the ratio set below brings back to 16 logical ones.
    QImage image = render(m_name, m_color, qCeil(edge * scale));
    if (image.isNull()) return;
    image.setDevicePixelRatio(scale);
    painter->drawImage(QPointF((width() - edge) / 2, (height() - edge) / 2), image);
}

}  // namespace ravu::ui
