/*
 * Derives short board names from two sources: the music cards of a board document and a typed
 * research prompt. Both paths cut with the same limits, but the prompt path also collapses white
 * space and upper-cases its start.
 */
#include "ui/window/BoardTitles.h"

#include "core/TextLimits.h"
#include "store/BoardMusicCard.h"

#include <QRegularExpression>

namespace lirn {

namespace {

// Blanks only (spaces and tabs), as the title rule trims the cut prefix.
QString trimBlanks(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString trimTrailingWhiteSpace(const QString &text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

} // namespace

std::optional<QString> boardTitleFromSnapshot(const QString &snapshotJSON) {
    const std::optional<QList<BoardMusicCard>> cards = boardMusicCards(snapshotJSON);
    if (!cards)
        return std::nullopt;
    for (const BoardMusicCard &card : *cards) {
        if (card.isPlaceholder || !card.title)
            continue;
        // A card whose title is only white space is passed over, and the next card gets its
        // chance.
        const QString title = card.title->trimmed();
        if (title.isEmpty())
            continue;
        // Up to 42 characters stay whole. 43 become 41 plus the ellipsis, so a cut title never
        // exceeds 42.
        if (characterCount(title) < 43)
            return title;
        return trimBlanks(firstCharacters(title, 41)) + QStringLiteral("…");
    }
    return std::nullopt;
}

std::optional<QString> draftTitleFromPrompt(const QString &prompt) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QString text = prompt.trimmed();
    // Runs are collapsed before counting, so line breaks or double spaces in a prompt don't use up
    // the limit.
    text.replace(whiteSpace, QStringLiteral(" "));
    if (text.isEmpty())
        return std::nullopt;
    if (characterCount(text) >= 43)
        text = trimTrailingWhiteSpace(firstCharacters(text, 41)) + QStringLiteral("…");
    // The first character, upper-cased in full (one character may become several).
    const QString first = firstCharacters(text, 1);
    // The rest starts after the original first character, not its upper-cased form: "ßa" becomes
    // "SSa".
    return first.toUpper() + text.mid(first.size());
}

} // namespace lirn
