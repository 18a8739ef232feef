#pragma once

#include <QtQml/qqmlregistration.h>

#include <QByteArray>
#include <QQuickPaintedItem>
#include <QString>
#include <vector>

namespace ravu::ui {

// The modules of a QR code: `width` by `width`, row by row, true for dark.
struct QRMatrix {
    int width = 0;
    std::vector<bool> dark;

    bool empty() const { return width == 0; }
    friend bool operator==(const QRMatrix&, const QRMatrix&) = default;
};

// The QR code of `text`'s bytes at error correction level M; empty for an empty text or one too
// long for any QR version.
QRMatrix encodeQRCode(const QByteArray& text);

// The pairing QR code for the window: the code of `uri` (its UTF-8 bytes) drawn dark on white,
// every module the same whole number of device pixels, so a camera reads it as sharply as the
// screen allows. Its implicit size is the largest such code within `targetSize`, but never less
// than 2 device pixels a module: a long URI on a low-density screen gets a slightly larger code
// rather than one too fine to scan. The URI holds the pairing secret, so it stays in this item:
// it is never logged and never becomes an image address.
class PairingQRCode : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString uri READ uri WRITE setUri NOTIFY uriChanged)
    Q_PROPERTY(bool hasCode READ hasCode NOTIFY uriChanged)
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY uriChanged)
    Q_PROPERTY(qreal targetSize READ targetSize WRITE setTargetSize NOTIFY targetSizeChanged)

public:
    explicit PairingQRCode(QQuickItem* parent = nullptr);

    QString uri() const { return m_uri; }
    void setUri(const QString& uri);
    bool hasCode() const { return !m_matrix.empty(); }
    int moduleCount() const { return m_matrix.width; }
    qreal targetSize() const { return m_targetSize; }
    void setTargetSize(qreal size);
    // Device pixels a module takes at `devicePixelRatio`.
    static int modulePixels(int moduleCount, qreal targetSize, qreal devicePixelRatio);
    const QRMatrix& matrix() const { return m_matrix; }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void uriChanged();
    void targetSizeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    qreal devicePixelRatio() const;
    void updateImplicitSize();

    QString m_uri;
    QRMatrix m_matrix;
    qreal m_targetSize = 126;
};

}  // namespace ravu::ui
