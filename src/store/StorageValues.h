#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <optional>

namespace lirn::storage {

// How record values are kept in SQLite: UUIDs as lowercase text, dates as whole milliseconds
// since 1970 UTC, Booleans as 0/1, lists of text as a JSON array, absent optionals as NULL.

QVariant uuid(const QUuid &value);
QVariant optionalUuid(const std::optional<QUuid> &value);
QVariant date(const QDateTime &value);
/// Never NULL: an unset QString would bind as NULL and break NOT NULL columns.
QVariant text(const QString &value);
QVariant optionalText(const std::optional<QString> &value);
QVariant optionalInteger(const std::optional<qint64> &value);
QVariant optionalReal(const std::optional<double> &value);
QVariant bytes(const QByteArray &value);
QVariant optionalBytes(const std::optional<QByteArray> &value);
QVariant optionalTextList(const std::optional<QStringList> &value);
QVariant boolean(bool value);

QUuid toUuid(const QVariant &value);
std::optional<QUuid> toOptionalUuid(const QVariant &value);
QDateTime toDate(const QVariant &value);
std::optional<QString> toOptionalText(const QVariant &value);
std::optional<qint64> toOptionalInteger(const QVariant &value);
std::optional<double> toOptionalReal(const QVariant &value);
std::optional<QByteArray> toOptionalBytes(const QVariant &value);
std::optional<QStringList> toOptionalTextList(const QVariant &value);

/// The stored form of a value used in a fetch condition, chosen by its type.
QVariant fromCondition(const QVariant &value);

} // namespace lirn::storage
