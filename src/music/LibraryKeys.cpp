#include "music/LibraryKeys.h"

#include "core/NameKeys.h"
#include "music/MusicItemSummary.h"

#include <algorithm>
#include <memory>

namespace lirn {

QString libraryKindWord(CanvasNodeKind kind) {
    return rawValue(kind);
}

QString libraryItemKey(const MusicItemSummary &item) {
    return libraryKindWord(item.kind) + QLatin1Char('|') + item.title.toLower() + QLatin1Char('|') +
           item.subtitle.toLower();
}

QString searchIdentityKey(const MusicItemSummary &item) {
    if (item.kind == CanvasNodeKind::artist)
        return libraryKindWord(item.kind) + QLatin1Char('|') + item.title.toLower();
    return libraryItemKey(item);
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

namespace {

// Below U+0300 no character is a combining mark and every character folds on its own (its
// decomposition's marks are dropped, its lowercase form does not depend on its neighbours),
// so the fold of such a text is the concatenation of the folds of its characters.
constexpr char16_t kIndependentFoldLimit = 0x300;

const QString *latinFoldTable() {
    static const auto table = [] {
        auto folds = std::make_unique<QString[]>(kIndependentFoldLimit);
        for (char16_t c = 0; c < kIndependentFoldLimit; ++c)
            folds[c] = foldCaseAndDiacritics(QString(QChar(c)));
        return folds;
    }();
    return table.get();
}

} // namespace

void appendFoldedForLibrarySearch(QString &out, const QString &text) {
    // Most titles are ASCII, where the full fold is plain ASCII lowercasing; most others are
    // Latin text, folded character by character from a table. Both give exactly the result of
    // the full fold, at a fraction of its cost.
    const qsizetype n = text.size();
    const QChar *data = text.constData();
    bool ascii = true;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c >= kIndependentFoldLimit) {
            out.append(foldCaseAndDiacritics(text));
            return;
        }
        if (c >= 0x80)
            ascii = false;
    }
    out.reserve(out.size() + n);
    const QString *table = ascii ? nullptr : latinFoldTable();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c < 0x80)
            out.append(QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c));
        else
            out.append(table[c]);
    }
}

QString foldForLibrarySearch(const QString &text) {
    // Text that is already folded ASCII comes back shared, without a copy.
    const bool unchanged = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x80 && !(c.unicode() >= u'A' && c.unicode() <= u'Z');
    });
    if (unchanged)
        return text;
    QString out;
    appendFoldedForLibrarySearch(out, text);
    return out;
}

} // namespace lirn
