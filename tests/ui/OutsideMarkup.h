#pragma once

// Texts from outside that Qt would read as markup, and what the window must show of them:
// the text as it is, with no image loaded from this computer.

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

namespace lirn::test {

/// The side of the picture the first row names; a label that drew it would be at least this tall.
constexpr int kMarkupImageSide = 200;

/// Adds the column "text" with one row per kind of markup; the picture is made in the folder.
inline void addMarkupRows(const QTemporaryDir &folder) {
    const QString path = folder.filePath(QStringLiteral("cover.png"));
    QImage picture(kMarkupImageSide, kMarkupImageSide, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(path);
    QTest::addColumn<QString>("text");
    QTest::newRow("an image naming a file on this computer")
        << QStringLiteral("<img src=\"%1\"> Night Drive").arg(QUrl::fromLocalFile(path).toString());
    QTest::newRow("bold type") << QStringLiteral("<b>Loud</b> & Clear");
    QTest::newRow("a tag after other words") << QStringLiteral("Live at <i>the</i> Roxy");
    QTest::newRow("an escaped bracket") << QStringLiteral("Tom &lt;3 Jerry");
}

/// What a tooltip shows of its text: Qt reads one that looks like markup as rich text.
inline QString shownToolTip(const QString &tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

/// The label shows its text as it is and draws no picture.
inline void verifyShownLiterally(const QLabel *label) {
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY2(label->sizeHint().height() < kMarkupImageSide, qPrintable(label->text()));
}

} // namespace lirn::test
