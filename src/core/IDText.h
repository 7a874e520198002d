#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace lirn {

/// An id (a board's, a research run's) as the page writes it, and as keys, lists and records
/// keep it: the standard 36 characters, upper-case hexadecimal, without braces.
QString idText(const QUuid &id);
/// Reads an id from its standard 36-character text (either case); none otherwise.
std::optional<QUuid> idFromText(const QString &text);

} // namespace lirn
