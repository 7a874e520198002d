#include "music/LibraryKeys.h"

#include "core/NameKeys.h"
#include "music/MusicItemSummary.h"

namespace lirn {

QString libraryKindWord(CanvasNodeKind kind) {
    return rawValue(kind);
}

QString libraryItemKey(const MusicItemSummary &item) {
    return libraryKindWord(item.kind) + QLatin1Char('|') + item.title.toLower() + QLatin1Char('|') +
           item.subtitle.toLower();
}

QString recentItemKey(const MusicItemSummary &item) {
    return libraryKindWord(item.kind) + QLatin1Char('|') + item.title.toLower();
}

QString recentArtistKey(const MusicItemSummary &item) {
    return QStringLiteral("artist|") + item.subtitle.toLower();
}

QSet<QString> buildRecentActivityKeys(const QList<MusicItemSummary> &recentlyPlayed,
                                      const QList<MusicItemSummary> &recentlyAdded) {
    QSet<QString> keys;
    for (const QList<MusicItemSummary> *list : {&recentlyPlayed, &recentlyAdded}) {
        for (const MusicItemSummary &item : *list) {
            keys.insert(recentItemKey(item));
            if (!item.subtitle.isEmpty())
                keys.insert(recentArtistKey(item));
        }
    }
    return keys;
}

QString foldForLibrarySearch(const QString &text) {
    // Most titles are plain ASCII; for them the full fold (decompose, drop marks, lower) is
    // exactly ASCII lowercasing, at a fraction of the cost.
    const qsizetype n = text.size();
    const QChar *data = text.constData();
    bool hasUpper = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c >= 0x80)
            return foldCaseAndDiacritics(text);
        if (c >= u'A' && c <= u'Z')
            hasUpper = true;
    }
    if (!hasUpper)
        return text;
    QString out(n, Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        dst[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
    return out;
}

} // namespace lirn
