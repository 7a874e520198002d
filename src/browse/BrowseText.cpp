#include "browse/BrowseText.h"

#include <QCollator>
#include <QLocale>

namespace lirn {

namespace {

// The "C" locale makes the collator compare code points, ignoring case and numeric options;
// a process started without a locale sorts names as in English instead.
QLocale collationLocale() {
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

QCollator &standardCollator() {
    thread_local QCollator collator = [] {
        QCollator made{collationLocale()};
        made.setCaseSensitivity(Qt::CaseInsensitive);
        made.setNumericMode(true);
        return made;
    }();
    return collator;
}

QCollator &caseInsensitiveCollator() {
    thread_local QCollator collator = [] {
        QCollator made{collationLocale()};
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator;
}

bool isAscii(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}

} // namespace

bool isAllDigits(const QString &text) {
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

bool equalsIgnoringCase(const QString &a, const QString &b) {
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    // Plain ASCII texts that differ under case folding differ under the collator too; only
    // other scripts and composed/decomposed forms need the (slower) collator.
    if (isAscii(a) && isAscii(b))
        return false;
    return caseInsensitiveCollator().compare(a, b) == 0;
}

int localizedStandardCompare(const QString &a, const QString &b) {
    return standardCollator().compare(a, b);
}

QCollatorSortKey localizedStandardSortKey(const QString &text) {
    return standardCollator().sortKey(text);
}

} // namespace lirn
