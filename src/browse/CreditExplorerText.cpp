/*
 * Turns a credit's detail and its findings into the texts and the link that the credit explorer
 * shows. Each function reads only its arguments and keeps no state, so they can be called in any
 * order. Absent values give an empty string, a zero, a generic word or no link, so callers need
 * not test for them first.
 */
#include "browse/CreditExplorerText.h"

#include "core/LinkRules.h"
#include "core/TextLimits.h"

#include <QSet>

namespace lirn::CreditExplorerText {

QString kindLabel(const QString &kind) {
    if (kind == QLatin1StringView("author"))
        return QStringLiteral("Writer");
    if (kind == QLatin1StringView("publisher"))
        return QStringLiteral("Publication");
    if (kind == QLatin1StringView("speaker"))
        return QStringLiteral("Speaker");
    return QStringLiteral("Source");
}

int citedArtistCount(const std::optional<CreditDetail> &detail) {
    if (!detail)
        return 0;
    // Lower-casing before the set drops duplicates makes "Can" and "CAN" one subject; names that
    // differ in spacing or spelling still count apart.
    QSet<QString> subjects;
    for (const SharedFinding &finding : detail->findings)
        subjects.insert(finding.subject.toLower());
    return int(subjects.size());
}

QString countLine(const std::optional<CreditDetail> &detail) {
    if (!detail || detail->findings.isEmpty())
        return {};
    const int artists = citedArtistCount(detail);
    // Findings are counted as rows, artists as distinct subjects: findings on "Can", "CAN" and
    // "Neu" read "3 cited connections across 2 artists".
    return QStringLiteral("%1 cited connections across %2 %3")
        .arg(detail->findings.size())
        .arg(artists)
        .arg(artists == 1 ? QStringLiteral("artist") : QStringLiteral("artists"));
}

QString relationLabel(const QString &relation) {
    QString text = relation;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    QString out;
    out.reserve(text.size());
    // True at the start and after each space, so the next letter is raised and the rest lowered:
    // "DIRECT_quote" becomes "Direct Quote".
    bool wordStart = true;
    for (const QChar c : std::as_const(text)) {
        if (c.isSpace()) {
            out += c;
            wordStart = true;
            continue;
        }
        out += wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return out;
}

QString rowKey(const SharedFinding &finding) {
    return finding.artist + QLatin1Char('|') + finding.artistWork.value_or(QString());
}

QString worksLine(const SharedFinding &finding) {
    QStringList works;
    // The order fixes the direction of the arrow, artistWork before subjectWork; a single work is
    // returned without an arrow.
    for (const std::optional<QString> &work : {finding.artistWork, finding.subjectWork})
        if (work && !work->isEmpty())
            works.append(*work);
    return works.join(QStringLiteral(" → "));
}

QString quoteText(const SharedFinding &finding) {
    if (finding.directness == QLatin1StringView("direct_quote"))
        return QStringLiteral("“") + finding.quote + QStringLiteral("”");
    return finding.quote;
}

QString yearText(const SharedFinding &finding) {
    // The date is cut as text, not parsed: "1998-05-01" gives "1998".
    return finding.publishedAt ? firstCharacters(*finding.publishedAt, 4) : QString();
}

QString playHelp(const SharedFinding &finding) {
    const bool hasWork = finding.artistWork && !finding.artistWork->isEmpty();
    return QStringLiteral("Play ") + (hasWork ? *finding.artistWork : finding.artist);
}

std::optional<QUrl> sourceLink(const SharedFinding &finding) {
    return publicSourceLink(finding.sourceURL);
}

QString sourceLabel(const SharedFinding &finding) {
    return finding.sourceTitle.isEmpty() ? QStringLiteral("Source") : finding.sourceTitle;
}

} // namespace lirn::CreditExplorerText
