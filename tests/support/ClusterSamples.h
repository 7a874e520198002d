#pragma once

// Characters a reader sees as one but that take several code points or UTF-16 units, for the
// tests of every place that cuts or counts a shown text.

#include <QString>
#include <QTest>

namespace lirn::test {

/// Adds the column "cluster" (one user-perceived character) and a row for each kind.
inline void addClusterRows() {
    QTest::addColumn<QString>("cluster");
    QTest::newRow("a flag (two regional indicators)") << QStringLiteral("\U0001F1EB\U0001F1F7");
    QTest::newRow("an emoji with a skin-tone modifier") << QStringLiteral("\U0001F44D\U0001F3FD");
    QTest::newRow("a family joined by zero-width joiners")
        << QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    QTest::newRow("a joined emoji with a skin tone")
        << QStringLiteral("\U0001F468\U0001F3FD\u200D\U0001F680");
    QTest::newRow("a letter with two combining accents") << QStringLiteral("e\u0323\u0302");
    QTest::newRow("a Hangul syllable of conjoining jamo") << QStringLiteral("\u1112\u1161\u11AB");
    QTest::newRow("a keycap") << QStringLiteral("1\uFE0F\u20E3");
}

/// n plain letters, to bring a cluster up to a cut.
inline QString letters(qsizetype n) {
    return QString(n, QLatin1Char('a'));
}

} // namespace lirn::test
