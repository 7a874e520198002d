/*
 * Prepares titles and names for comparison at several strengths. normalizedAlbumTitle strips
 * edition wording down to a bare key, foldForCatalogMatch only evens out apostrophes and case, and
 * the remaining comparisons bring both sides to Unicode form C so that a composed letter equals
 * its decomposed spelling.
 */
#include "music/CatalogText.h"

#include <QLocale>
#include <QRegularExpression>

namespace lirn {

namespace {

// Callers pick a pattern by its place in the array: 0 to 2 are removed in that order, 3 and 4 are
// replaced by spaces. The array is built once, on first use.
const QRegularExpression &pattern(int which) {
    constexpr auto options =
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
    static const QRegularExpression patterns[] = {
        // A bracketed edition tag anywhere, with an optional year before the tag word.
        QRegularExpression(
            QStringLiteral(R"(\s*[\(\[]\s*(?:\d{4}\s+)?(?:remaster(?:ed)?|deluxe|super deluxe|expanded|)"
                           R"(anniversary|special|collector'?s|bonus|mono|stereo|live|single|explicit|)"
                           R"(clean|edition|version|mix|lp mix|original|box set|outtakes|sessions|)"
                           R"(feat\.?|ft\.?)[^\)\]]*[\)\]])"),
            options),
        // A dash suffix at the end.
        QRegularExpression(
            QStringLiteral(R"(\s*-\s*(?:EP|Single|Remaster(?:ed)?|Deluxe(?:\s+Edition)?)\s*$)"), options),
        // A bracketed year at the end.
        QRegularExpression(QStringLiteral(R"(\s*\(\d{4}\)\s*$)"), options),
        QRegularExpression(QStringLiteral(R"([^a-z0-9\s])"), QRegularExpression::UseUnicodePropertiesOption),
        QRegularExpression(QStringLiteral(R"(\s+)"), QRegularExpression::UseUnicodePropertiesOption),
    };
    return patterns[which];
}

} // namespace

QString normalizedAlbumTitle(const QString &title) {
    QString text = title.trimmed();
    // Order matters because the later patterns are tied to the end of the text: in "Abbey Road -
    // Single (Remastered 2009)" the bracket must go before "- Single" stands at the end and can be
    // removed, leaving "Abbey Road".
    for (int i = 0; i < 3; ++i)
        text.remove(pattern(i));
    // Must come before pattern 3, which keeps only lowercase a-z and would blank out capitals.
    // Accented letters become spaces too, so "Café" ends as "caf".
    text = text.toLower();
    text.replace(pattern(3), QStringLiteral(" "));
    text.replace(pattern(4), QStringLiteral(" "));
    return text.trimmed();
}

bool containsNonASCIIOrNulByte(const QString &text) {
    for (const QChar c : text) {
        // A UTF-16 unit of 0x80 or above always becomes bytes of 0x80 or above in UTF-8.
        if (c.unicode() == 0 || c.unicode() >= 0x80)
            return true;
    }
    return false;
}

QString foldForCatalogMatch(const QString &text) {
    QString folded = text;
    folded.replace(QChar(0x2019), QChar(u'\''));
    return folded.toLower();
}

bool catalogTextContains(const QString &haystack, const QString &needle) {
    // QString::contains would report an empty needle as found.
    if (needle.isEmpty())
        return false;
    const QString h = haystack.normalized(QString::NormalizationForm_C);
    const QString n = needle.normalized(QString::NormalizationForm_C);
    // Case counts here, unlike in the localized comparisons below.
    return h.contains(n, Qt::CaseSensitive);
}

bool localizedCaseInsensitiveEquals(const QString &a, const QString &b) {
    // The default locale, whose rules can change the result: Turkish, for one, pairs "I" with a
    // dotless "ı".
    const QLocale locale;
    return locale.toLower(a).normalized(QString::NormalizationForm_C) ==
           locale.toLower(b).normalized(QString::NormalizationForm_C);
}

bool localizedCaseInsensitiveContains(const QString &haystack, const QString &needle) {
    const QLocale locale;
    if (needle.isEmpty())
        return false;
    return locale.toLower(haystack)
        .normalized(QString::NormalizationForm_C)
        .contains(locale.toLower(needle).normalized(QString::NormalizationForm_C));
}

} // namespace lirn
