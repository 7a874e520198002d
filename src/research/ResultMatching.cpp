/*
 * Decides whether a catalog item is the work that was asked for, and shapes matched items as card
 * objects. bestCatalogMatch compares artists through normaliseName and work titles through
 * cleanCatalogTitle, so typographic marks and edition tags do not cause a mismatch. The other
 * functions write the kind rule of a prompt and build text keys for items. Nothing is kept between
 * calls except the two compiled title patterns.
 */
#include "research/ResultMatching.h"

#include "core/NameKeys.h"

#include <QRegularExpression>

namespace lirn {

QString entityMixRule(CurateEntityMix mix) {
    if (mix == CurateEntityMix::mixed)
        return QStringLiteral("Split new items evenly between artist, album and song. Cycle artist, album, "
                              "song. Counts must differ by at most one.");
    // Takes the first kind of the mix, so entityMixKinds must not return an empty list here.
    return QStringLiteral("Every new item must have kind \"") + entityMixKinds(mix).first() +
           QStringLiteral("\". Use an exact catalog title of that type.");
}

QString catalogItemKey(const QString &title, const QString &artist, const QString &kind) {
    // Edition tags stay in the title part: "Blue" and "Blue (Deluxe)" give different keys,
    // "album|blue|…" and "album|blue (deluxe)|…".
    const QString artistPart = kind == QLatin1String("artist") ? QString() : normaliseName(artist);
    return kind + QLatin1Char('|') + title.trimmed().toLower() + QLatin1Char('|') + artistPart;
}

QString cleanCatalogTitle(const QString &title) {
    static const QRegularExpression edition(
        QStringLiteral("\\s*[\\(\\[]\\s*(?:\\d{4}\\s+)?(?:digital\\s+)?(?:remaster(?:ed)?|deluxe|super\\s+"
                       "deluxe|expanded|anniversary|bonus|special|collector|mono|stereo|single|ep|version|"
                       "edition|demo|demos|live)[^\\)\\]]*[\\)\\]]\\s*$"));
    static const QRegularExpression dashSuffix(QStringLiteral("\\s*-\\s*(?:single|ep)\\s*$"));
    QString text = title;
    text.replace(QChar(0x2019), QLatin1Char('\'')).replace(QChar(0x2018), QLatin1Char('\''));
    text.replace(QChar(0x201C), QLatin1Char('"')).replace(QChar(0x201D), QLatin1Char('"'));
    text.replace(QChar(0x2013), QLatin1Char('-')).replace(QChar(0x2014), QLatin1Char('-'));
    // The patterns are lower case and case-sensitive, and expect a plain hyphen, so this runs
    // after the replacements and before the removals. "Blue – EP (Deluxe)" becomes "blue - ep
    // (deluxe)", then "blue - ep", then "blue".
    text = text.trimmed().toLower();
    text.remove(edition);
    text.remove(dashSuffix);
    return text.trimmed();
}

std::optional<MusicItemSummary> bestCatalogMatch(const std::optional<MusicItemSummary> &candidate,
                                                 const QString &title, const QString &artist,
                                                 CanvasNodeKind kind) {
    if (!candidate || candidate->kind != kind)
        return std::nullopt;
    if (kind == CanvasNodeKind::artist)
        return normaliseName(candidate->title) == normaliseName(title) ? candidate : std::nullopt;
    // A work without a named artist is refused, since its title alone cannot confirm it.
    if (artist.isEmpty())
        return std::nullopt;
    const QString c = normaliseName(candidate->subtitle);
    const QString w = normaliseName(artist);
    // One name may contain the other, which lets a longer credit match a single artist.
    if (c != w && !c.contains(w) && !w.contains(c))
        return std::nullopt;
    const QString tc = cleanCatalogTitle(candidate->title);
    const QString tw = cleanCatalogTitle(title);
    // The found title may be longer than the wanted one, but not shorter. Wanted "war" accepts
    // "war child" but not "warriors"; from four characters on, the wanted title may stand
    // anywhere, so "blue" accepts "kind of blue".
    const bool accepted = tc == tw || tc.startsWith(tw + QLatin1Char(' ')) ||
                          tc.startsWith(tw + QLatin1Char(':')) || (tw.size() >= 4 && tc.contains(tw));
    return accepted ? candidate : std::nullopt;
}

QJsonObject resultCardDictionary(const MusicItemSummary &item, const QString &notes) {
    QString kind = QStringLiteral("song");
    // Any other kind is reported as a song.
    if (item.kind == CanvasNodeKind::album || item.kind == CanvasNodeKind::playlist ||
        item.kind == CanvasNodeKind::artist)
        kind = rawValue(item.kind);
    QJsonObject card{{QStringLiteral("musicKitId"), item.id},
                     {QStringLiteral("kind"), kind},
                     {QStringLiteral("title"), item.title},
                     {QStringLiteral("subtitle"), item.subtitle},
                     {QStringLiteral("notes"), notes},
                     {QStringLiteral("artworkUrl"),
                      item.artworkURLString.value_or(QStringLiteral("lirn-art://item/") + item.id)}};
    // Optional values that are not set leave their field out rather than writing null.
    if (item.albumTitle)
        card.insert(QStringLiteral("albumTitle"), *item.albumTitle);
    if (item.releaseYear)
        card.insert(QStringLiteral("releaseYear"), *item.releaseYear);
    if (item.durationSeconds)
        card.insert(QStringLiteral("durationSeconds"), *item.durationSeconds);
    return card;
}

} // namespace lirn
