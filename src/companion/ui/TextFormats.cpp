#include "companion/ui/TextFormats.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <iterator>

namespace ravu::ui {

QString TextFormats::speed(double value) {
    // The C library's "%.1f" (halves of the exact binary value to even) without its locale.
    char digits[32];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::fixed, 1);
    return QString::fromLatin1(digits, written.ptr - digits) + QLatin1Char('x');
}

QString TextFormats::dataSize(qint64 bytes) { return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat); }

QString TextFormats::percent(double fraction) {
    return QString::number(std::lround(fraction * 100)) + QLatin1Char('%');
}

QString TextFormats::addressLine(const QStringList& addresses) { return addresses.join(QStringLiteral("  \u00b7  ")); }

}  // namespace ravu::ui
