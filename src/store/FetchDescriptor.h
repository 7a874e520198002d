#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace lirn {

/// One test of a field against bound values; field names are the record's own field names.
struct Condition {
    enum class Op { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, In, IsNull, IsNotNull };

    QString field;
    Op op = Op::Equal;
    QVariantList values;

    static Condition equal(const QString &field, const QVariant &value) {
        return {field, Op::Equal, {value}};
    }
    static Condition notEqual(const QString &field, const QVariant &value) {
        return {field, Op::NotEqual, {value}};
    }
    static Condition less(const QString &field, const QVariant &value) { return {field, Op::Less, {value}}; }
    static Condition lessOrEqual(const QString &field, const QVariant &value) {
        return {field, Op::LessOrEqual, {value}};
    }
    static Condition greater(const QString &field, const QVariant &value) {
        return {field, Op::Greater, {value}};
    }
    static Condition greaterOrEqual(const QString &field, const QVariant &value) {
        return {field, Op::GreaterOrEqual, {value}};
    }
    /// Membership in a list; an empty list matches nothing.
    static Condition in(const QString &field, const QVariantList &values) { return {field, Op::In, values}; }
    static Condition isNull(const QString &field) { return {field, Op::IsNull, {}}; }
    static Condition isNotNull(const QString &field) { return {field, Op::IsNotNull, {}}; }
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
