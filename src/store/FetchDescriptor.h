#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace lirn {

/// One test of a field against bound values; field names are the record's own field names.
struct Condition {
    enum class Op { equal, notEqual, less, lessOrEqual, greater, greaterOrEqual, in, isNull, isNotNull };

    QString field;
    Op op = Op::equal;
    QVariantList values;

    static Condition equal(const QString &field, const QVariant &value) {
        return {field, Op::equal, {value}};
    }
    static Condition notEqual(const QString &field, const QVariant &value) {
        return {field, Op::notEqual, {value}};
    }
    static Condition less(const QString &field, const QVariant &value) { return {field, Op::less, {value}}; }
    static Condition lessOrEqual(const QString &field, const QVariant &value) {
        return {field, Op::lessOrEqual, {value}};
    }
    static Condition greater(const QString &field, const QVariant &value) {
        return {field, Op::greater, {value}};
    }
    static Condition greaterOrEqual(const QString &field, const QVariant &value) {
        return {field, Op::greaterOrEqual, {value}};
    }
    /// Membership in a list; an empty list matches nothing.
    static Condition in(const QString &field, const QVariantList &values) { return {field, Op::in, values}; }
    static Condition isNull(const QString &field) { return {field, Op::isNull, {}}; }
    static Condition isNotNull(const QString &field) { return {field, Op::isNotNull, {}}; }
};

/// One sort key.
struct SortOrder {
    QString field;
    bool ascending = true;
};

/// What to fetch: all conditions must hold; rows come in the given order (the store's own when none).
struct FetchDescriptor {
    QList<Condition> where;
    QList<SortOrder> sortBy;
    int limit = -1;
    int offset = 0;
};

} // namespace lirn
