#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

namespace ravu::ui {

// A symbol of the interface, drawn from its SVG in the module's resources and tinted with `color`
// (a name with a folder, such as "icons/com.ravu.companion", is a full-colour picture drawn as it
// is). `size` is the symbol's edge in logical pixels, like a font size.
class SymbolIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(bool valid READ isValid NOTIFY nameChanged)

public:
    explicit SymbolIcon(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal size() const { return m_size; }
    void setSize(qreal size);
    bool isValid() const;

    void paint(QPainter* painter) override;

    // The symbol's file in the module's resources.
    static QString resourcePath(const QString& name);
    // The symbol rendered at `pixels` square, tinted when it is a symbol; a null image for an
    // unknown name.
    static QImage render(const QString& name, const QColor& color, int pixels);

Q_SIGNALS:
    void nameChanged();
    void colorChanged();
    void sizeChanged();

private:
    QString m_name;
    QColor m_color = Qt::black;
    qreal m_size = 16;
};

}  // namespace ravu::ui
