#pragma once

#include <QHash>
#include <QString>

namespace lirn {

/// Normalised name keys worked out once per distinct text, for one pass over many items:
/// boards, evidence and the library repeat the same names thousands of times.
class BrowseNameKeys {
public:
    /// normaliseName() of the text; valid until the next call.
    const QString &key(const QString &text);

private:
    QHash<QString, QString> m_keys;
};

} // namespace lirn
