#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// Combines the fields of a page record in order: an optional contributes its presence, then
/// its value; a list its count, then its elements.
class PageRecordHash {
public:
    explicit PageRecordHash(size_t seed) : m_seed(seed) {}

    template <class T> PageRecordHash &operator<<(const T &value) {
        m_seed = m_combine(m_seed, value);
        return *this;
    }
    template <class T> PageRecordHash &operator<<(const std::optional<T> &value) {
        m_seed = m_combine(m_seed, value.has_value());
        if (value)
            *this << *value;
        return *this;
    }
    template <class T> PageRecordHash &operator<<(const QList<T> &values) {
        m_seed = m_combine(m_seed, values.size());
        for (const T &value : values)
            *this << value;
        return *this;
    }

    size_t value() const { return m_seed; }

private:
    size_t m_seed;
    QtPrivate::QHashCombine m_combine;
};

} // namespace lirn
