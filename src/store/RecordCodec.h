#pragma once

#include <QSqlQuery>
#include <QVariant>

namespace lirn {

// Binds and reads columns in table order, so a codec lists its fields once, in order.

class ColumnBinder {
public:
    explicit ColumnBinder(QSqlQuery &query) : m_query(query) {}
    ColumnBinder &operator<<(const QVariant &value) {
        m_query.bindValue(m_next++, value);
        return *this;
    }

private:
    QSqlQuery &m_query;
    int m_next = 0;
};

class ColumnReader {
public:
    explicit ColumnReader(const QSqlQuery &query) : m_query(query) {}
    QVariant next() { return m_query.value(m_next++); }

private:
    const QSqlQuery &m_query;
    int m_next = 0;
};

} // namespace lirn
