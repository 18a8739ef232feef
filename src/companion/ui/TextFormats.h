#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>

namespace ravu::ui {

// Number texts of the interface that must read the same in every locale, or follow the
// desktop's conventions where the platform has one. Stateless.
class TextFormats : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // "1.9x": one decimal and the letter x, as the C library writes it whatever the locale.
    Q_INVOKABLE static QString speed(double value);
    // A byte count in decimal units ("2.5 GB"), the way the desktop's locale writes numbers.
    Q_INVOKABLE static QString dataSize(qint64 bytes);
    // A fraction as a whole percentage, halves rounded away from zero ("13%" for 0.125).
    Q_INVOKABLE static QString percent(double fraction);
    // Addresses in their order, joined by a middle dot with two spaces on each side.
    Q_INVOKABLE static QString addressLine(const QStringList& addresses);
};

}  // namespace ravu::ui
