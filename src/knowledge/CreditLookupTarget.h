#pragma once

#include <QHashFunctions>
#include <QString>

namespace lirn {

/// Which credit the credit explorer shows. Never sent anywhere.
struct CreditLookupTarget {
    QString kind; ///< "author", "publisher" or "speaker"
    QString name;

    /// kind + "|" + name, lower-cased (the same rule as CreditSummary::id).
    QString id() const { return (kind + u'|' + name).toLower(); }

    bool operator==(const CreditLookupTarget &other) const = default;
};

inline size_t qHash(const CreditLookupTarget &target, size_t seed = 0) {
    return qHashMulti(seed, target.kind, target.name);
}

} // namespace lirn
