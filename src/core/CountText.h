#pragma once

#include <QString>

namespace lirn {

/// A count with its noun in the right number: "1 finding", "2 findings", "0 findings".
inline QString countText(qsizetype n, const QString &one, const QString &many) {
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

} // namespace lirn
