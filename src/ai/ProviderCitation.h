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

/// Whether a citation names the source with this canonical link: by its own link, or, where
/// the provider gives only a redirect link of its search (Gemini's grounding links), by the
/// site its title names, the source's host or a domain above it.
bool citesSource(const ProviderCitation &citation, const QString &canonicalSourceURL);

} // namespace lirn
