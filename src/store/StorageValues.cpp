/*
 * Converts record values to the variants bound in SQL statements and back. Each writer has a
 * reader that undoes it, and the optional forms use NULL for absence. Condition values pass
 * through the same writers, so a fetch compares like with like.
 */
#include "store/StorageValues.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace lirn::storage {

QVariant uuid(const QUuid &value) {
    return value.toString(QUuid::WithoutBraces);
}

// The null variant still carries the type of the column's values, here text, as do the other
// optional writers.
QVariant optionalUuid(const std::optional<QUuid> &value) {
    return value ? uuid(*value) : QVariant(QMetaType::fromType<QString>());
}

// An invalid date is stored as NULL, and toDate turns NULL back into an invalid date. One second
// after the epoch is stored as 1000.
QVariant date(const QDateTime &value) {
    if (!value.isValid())
        return QVariant(QMetaType::fromType<qint64>());
    return value.toMSecsSinceEpoch();
}

QVariant text(const QString &value) {
    return value.isNull() ? QString(QLatin1String("")) : value;
}

QVariant optionalText(const std::optional<QString> &value) {
    return value ? text(*value) : QVariant(QMetaType::fromType<QString>());
}

QVariant optionalInteger(const std::optional<qint64> &value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<qint64>());
}

QVariant optionalReal(const std::optional<double> &value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

QVariant bytes(const QByteArray &value) {
    // An empty but present value must not read back as NULL.
    return value.isNull() ? QByteArray("", 0) : value;
}

QVariant optionalBytes(const std::optional<QByteArray> &value) {
    return value ? bytes(*value) : QVariant(QMetaType::fromType<QByteArray>());
}

// A present but empty list is stored as [] and so stays distinct from an absent one, which is
// NULL.
QVariant optionalTextList(const std::optional<QStringList> &value) {
    if (!value)
        return QVariant(QMetaType::fromType<QString>());
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(*value)).toJson(QJsonDocument::Compact));
}

QVariant boolean(bool value) {
    return value ? 1 : 0;
}

// Text that is no UUID gives a null QUuid, not an error.
QUuid toUuid(const QVariant &value) {
    return QUuid::fromString(value.toString());
}

std::optional<QUuid> toOptionalUuid(const QVariant &value) {
    if (value.isNull())
        return std::nullopt;
    return toUuid(value);
}

QDateTime toDate(const QVariant &value) {
    if (value.isNull())
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC);
}

std::optional<QString> toOptionalText(const QVariant &value) {
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> toOptionalInteger(const QVariant &value) {
    if (value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

std::optional<double> toOptionalReal(const QVariant &value) {
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

std::optional<QByteArray> toOptionalBytes(const QVariant &value) {
    if (value.isNull())
        return std::nullopt;
    // A present value must come back present and non-null, matching what bytes() wrote.
    QByteArray result = value.toByteArray();
    if (result.isNull())
        result = QByteArray("", 0);
    return result;
}

std::optional<QStringList> toOptionalTextList(const QVariant &value) {
    if (value.isNull())
        return std::nullopt;
    QStringList list;
    // Text that does not parse as a JSON array gives an empty list, not nullopt; only NULL means
    // absent.
    const QJsonArray array = QJsonDocument::fromJson(value.toString().toUtf8()).array();
    for (const QJsonValue &item : array)
        list.append(item.toString());
    return list;
}

// Must stay in step with the writers above: a date left as a QDateTime would not match the stored
// milliseconds, nor a UUID its stored text. Types without a case, such as integers and reals, are
// bound as they are.
QVariant fromCondition(const QVariant &value) {
    switch (value.metaType().id()) {
    case QMetaType::QUuid:
        return uuid(value.toUuid());
    case QMetaType::QDateTime:
        return date(value.toDateTime());
    case QMetaType::Bool:
        return boolean(value.toBool());
    case QMetaType::QStringList:
        return optionalTextList(value.toStringList());
    case QMetaType::QString:
        return text(value.toString());
    default:
        return value;
    }
}

} // namespace lirn::storage
