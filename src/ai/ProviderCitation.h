#pragma once

#include <QList>
#include <QString>

namespace lirn {

/// One web source a provider's search tool cited for a reply.
struct ProviderCitation {
    QString url;     ///< as the provider gave it
    QString title;   ///< empty when the provider gave none
    QString passage; ///< the quoted text of the page, empty when the provider gave none

    bool operator==(const ProviderCitation &other) const = default;
};

} // namespace lirn
