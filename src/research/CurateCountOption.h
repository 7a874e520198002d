#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// The size of a curated board.
enum class CurateCountOption { automatic, eight, twelve, twenty, thirty };

/// "Auto", "8", "12", "20", "30".
QString rawValue(CurateCountOption option);
/// Exactly one of the five raw values; none otherwise.
std::optional<CurateCountOption> curateCountOptionFromRaw(const QString &raw);
/// Every case, in order.
QList<CurateCountOption> allCurateCountOptions();

} // namespace lirn
