#pragma once

#include "knowledge/CreditDetail.h"
#include "knowledge/SharedFinding.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace lirn {

/// The texts the credit explorer derives from its target and findings.
namespace CreditExplorerText {

/// "Writer", "Publication", "Speaker", else "Source".
QString kindLabel(const QString &kind);
/// Distinct subjects, ignoring letter case.
int citedArtistCount(const std::optional<CreditDetail> &detail);
/// "<n> cited connections across <m> artist(s)"; empty without findings.
QString countLine(const std::optional<CreditDetail> &detail);
/// "explicit_influence" → "Explicit Influence".
QString relationLabel(const QString &relation);
/// artist + "|" + artistWork (absent as empty).
QString rowKey(const SharedFinding &finding);
/// The present, non-empty works joined by " → "; empty when there are none.
QString worksLine(const SharedFinding &finding);
/// The quote, between typographic quotes for a direct quote.
QString quoteText(const SharedFinding &finding);
/// The first four characters of the publication date; empty when there is none.
QString yearText(const SharedFinding &finding);
/// "Play " + the work when there is one, else the artist.
QString playHelp(const SharedFinding &finding);
/// The source link to open, or none. Findings come from a shared server that accepts
/// contributions, so a link is opened only in its public form: https, a dotted host and no
/// user information (a link such as "https://a.example@b.example/" leads elsewhere than its
/// text suggests).
std::optional<QUrl> sourceLink(const SharedFinding &finding);
/// The label of the source link: its title, or "Source".
QString sourceLabel(const SharedFinding &finding);

} // namespace CreditExplorerText

} // namespace lirn
