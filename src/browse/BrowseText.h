#pragma once

#include <QCollatorSortKey>
#include <QString>

namespace lirn {

/// Every character is a decimal digit; the empty text counts as all digits.
bool isAllDigits(const QString &text);
/// Equality under the locale's case-insensitive comparison (accents still count).
bool equalsIgnoringCase(const QString &a, const QString &b);
/// The ordering the system uses for file names: case-insensitive, digits by numeric value.
/// Negative, zero or positive like strcmp. Safe on any thread (one collator per thread).
int localizedStandardCompare(const QString &a, const QString &b);
/// The sort key of that ordering, for sorting many texts.
QCollatorSortKey localizedStandardSortKey(const QString &text);

} // namespace lirn
