/*
 * Maps the curated-board sizes to their raw text and back; rawValue is the one table, and the
 * reverse lookup tries it on each listed case.
 */
#include "research/CurateCountOption.h"

namespace lirn {

QString rawValue(CurateCountOption option) {
    switch (option) {
    case CurateCountOption::automatic:
        return QStringLiteral("Auto");
    case CurateCountOption::eight:
        return QStringLiteral("8");
    case CurateCountOption::twelve:
        return QStringLiteral("12");
    case CurateCountOption::twenty:
        return QStringLiteral("20");
    case CurateCountOption::thirty:
        return QStringLiteral("30");
    }
    // Reached only by a value outside the enum, such as one cast from an integer; it reads as
    // automatic.
    return QStringLiteral("Auto");
}

std::optional<CurateCountOption> curateCountOptionFromRaw(const QString &raw) {
    for (CurateCountOption option : allCurateCountOptions())
        if (rawValue(option) == raw)
            return option;
    return std::nullopt;
}

QList<CurateCountOption> allCurateCountOptions() {
    return {CurateCountOption::automatic, CurateCountOption::eight, CurateCountOption::twelve,
            CurateCountOption::twenty, CurateCountOption::thirty};
}

} // namespace lirn
