/*
 * Checks the first-launch screens from the headline text to the welcome collage. Static functions
 * and setters are called with fixed input and their results read back, usually with no event loop
 * turn between, so those results have to be ready as soon as the call returns. Geometry is
 * compared as numbers and painting by sampling pixels of an off-screen image. The welcome tests
 * share one static table, WelcomeCovers::sleeves(), and depend on its order: index 0 is the centre
 * record, 3 the artist and 7 the song card.
 */
#include "music/MusicItemSummary.h"
#include "ui/onboarding/AnimatedCount.h"
#include "ui/onboarding/FallingSleeve.h"
#include "ui/onboarding/FirstLaunchState.h"
#include "ui/onboarding/ImportHeap.h"
#include "ui/onboarding/MorphingText.h"
#include "ui/onboarding/OnboardingMotion.h"
#include "ui/onboarding/WelcomeCoverArt.h"
#include "ui/onboarding/WelcomeCovers.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QSet>
#include <QToolTip>
#include <QtTest>

using namespace lirn;

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table for the slot with the rest of its name, which then runs once for each row.
class OnboardingTest : public QObject {
    Q_OBJECT
private slots:
    void headline_data() {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<bool>("working");
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<QString>("headline");
        QTest::newRow("empty stage") << "" << true << QStringList() << "Importing your library";
        QTest::newRow("first stage") << "Importing library" << true << QStringList()
                                     << "Importing your library";
        // The stage text loses everything from the separator on, so a running count does not
        // change the headline: "Loading favorites · 120" gives "Loading favorites".
        QTest::newRow("stage with a count")
            << "Loading favorites · 120" << true << QStringList() << "Loading favorites";
        // Once loading is over the stage text no longer counts, even if one is left behind. The
        // list of failed requests then decides between the ready and the incomplete headline.
        QTest::newRow("done") << "Updating recent activity" << false << QStringList()
                              << "Your library is ready";
        QTest::newRow("done with failures") << "" << false << QStringList{"songs"} << "Import incomplete";
    }
    void headline() {
        QFETCH(QString, stage);
        QFETCH(bool, working);
        QFETCH(QStringList, failed);
        QFETCH(QString, headline);
        // The state is filled by plain assignment, so headline() has to work its text out from
        // these three fields when it is called.
        FirstLaunchState state;
        state.importStage = stage;
        state.isLoadingLibrary = working;
        state.failedLibraryRequests = failed;
        QCOMPARE(state.headline(), headline);
    }

    void tokensCountRepeatedLetters() {
        const QList<MorphingText::Token> tokens = MorphingText::tokens(QStringLiteral("Import incomplete"));
        QStringList ids;
        for (const MorphingText::Token &token : tokens)
            ids << token.id;
        // An id is the letter plus how often it came before. In "Import incomplete" the first m is
        // m#0 and the one in "incomplete" is m#1, so equal letters still have ids of their own.
        QCOMPARE(ids.mid(0, 3), (QStringList{"I#0", "m#0", "p#0"}));
        QVERIFY(ids.contains(QStringLiteral("m#1")) && ids.contains(QStringLiteral("p#1")));
        QVERIFY(MorphingText::tokens(QString()).isEmpty());
    }

    void landingPlacesKeepOffThePanel_data() {
        QTest::addColumn<QPointF>("unit");
        QTest::addColumn<bool>("ai");
        QTest::addColumn<QPointF>("expected");
        // 1200 × 800: side 1.5 × min(228, 220) = 330, e = 214.5, zone 412.5 × 338.5 (ai 459.5).
        QTest::newRow("outside stays") << QPointF(0.02, 0.03) << false << QPointF(24, 24);
        // The centre has no offset on either axis, so neither direction is nearer the edge. The
        // tie goes to y: the point moves down by the zone's half height, 400 + 338.5.
        QTest::newRow("centre goes down") << QPointF(0.5, 0.5) << false << QPointF(600, 400 + 338.5);
        // The unit point is (720, 416), 120 right of the centre and 16 below it. Measured against
        // the zone, 120 / 412.5 is more than 16 / 338.5, so x is pushed out and y stays. Of the
        // old offset 12 percent is added beyond the edge: 0.12 × 120 = 14.4.
        QTest::newRow("farther on x goes sideways")
            << QPointF(0.6, 0.52) << false << QPointF(600 + 412.5 + 14.4, 416);
        // Here y is 720, which is 320 below the centre and still inside the 459.5 zone. It lands
        // at the zone's edge plus 0.12 × 320 = 38.4.
        QTest::newRow("taller zone with the ai step")
            << QPointF(0.5, 0.9) << true << QPointF(600, 400 + 459.5 + 38.4);
    }
    void landingPlacesKeepOffThePanel() {
        QFETCH(QPointF, unit);
        QFETCH(bool, ai);
        QFETCH(QPointF, expected);
        const QPointF at = ImportHeap::screenPoint(unit, QSizeF(1200, 800), ai);
        // The expected values are rounded sums of fractions, so the point is compared with a small
        // tolerance. The message prints the point that came out.
        QVERIFY2(std::abs(at.x() - expected.x()) < 1e-6 && std::abs(at.y() - expected.y()) < 1e-6,
                 qPrintable(QStringLiteral("%1, %2").arg(at.x()).arg(at.y())));
    }

    void edgeColorOfOneColourIsThatColour() {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 90));
        // Only the rgb() values are compared, so the way QColor stores the colour inside does not
        // matter.
        QCOMPARE(ImportHeap::edgeColor(image).rgb(), QColor(200, 40, 90).rgb());
        // A null image has no pixels to take a colour from and gets plain gray.
        QCOMPARE(ImportHeap::edgeColor(QImage()), QColor(Qt::gray));
    }

    // A landed sleeve: a wide cover is cropped to the square (its blue sides never show), and
    // the shadow under it fades out over several points instead of ending in a hard edge.
    void landedSleeveCropsItsCoverAndBlursItsShadow() {
        // The red square covers x 30 to 90 and leaves 30 blue pixels on each side. A centred crop
        // to the height of 60 keeps exactly the red part.
        QImage wide(120, 60, QImage::Format_RGB32);
        wide.fill(Qt::blue);
        QPainter cover(&wide);
        cover.fillRect(30, 0, 60, 60, Qt::red);
        // Ended here so that no painter is active on the image when squareCover() reads it.
        cover.end();
        QImage canvas(200, 200, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        FallingSleeve::Frame frame;
        frame.cover = FallingSleeve::squareCover(wide);
        frame.edge = QColor(90, 90, 90);
        frame.side = 60;
        frame.centre = QPointF(100, 80);
        // The landing height equals the centre's y and progress is 1, so the sleeve is painted at
        // rest, with its shadow right under it.
        frame.landingY = 80;
        frame.progress = 1;
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        FallingSleeve::paint(painter, frame);
        painter.end();
        QCOMPARE(frame.cover.size(), QSize(60, 60));
        // The face is (70, 50) to (130, 110); its rims reach 113, the unblurred shadow 117.
        for (int y = 54; y < 106; y += 4)
            for (int x = 74; x < 126; x += 4) {
                const QColor c = canvas.pixelColor(x, y);
                QVERIFY2(c.red() > 200 && c.blue() < 60, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        // Reads the grey value of the column x = 104 below the sleeve, where 255 is the untouched
        // white canvas.
        const auto grey = [&](int y) { return qGray(canvas.pixel(104, y)); };
        // Row 120 lies below 117, the end of an unblurred shadow, so a value darker than white
        // there can only come from the blur.
        QVERIFY2(grey(120) < 250, qPrintable(QString::number(grey(120))));
        QVERIFY(grey(116) < grey(120));
        // The shadow either still gets lighter from row 120 to 124 or has already faded to almost
        // white.
        QVERIFY(grey(120) < grey(124) || grey(124) >= 254);
    }

    void settlingRemovesBuriedAndExcessCovers() {
        // 40 landed covers all on one spot: only the topmost is visible.
        QList<ImportHeap::Drop> stack(40);
        // The id equals the index, and a later entry lies on top of the earlier ones, so index 39
        // is the one cover still visible.
        for (int i = 0; i < stack.size(); ++i) {
            stack[i].id = i;
            stack[i].position = QPointF(0.05, 0.1);
        }
        // The same stack is asked about twice. With 31 nothing is to be removed, although 39
        // covers are buried; with 40 all but the topmost go.
        QCOMPARE(ImportHeap::dropsToSettle(stack, 31, QSizeF(1200, 800), false), QList<int>());
        const QList<int> removed = ImportHeap::dropsToSettle(stack, 40, QSizeF(1200, 800), false);
        QCOMPARE(removed.size(), 39);
        QVERIFY(!removed.contains(39));
        QCOMPARE(removed.first(), 38); // highest index first, so the rest stay valid
    }

    // The 18 pauses fall into levels of 1, 4, 4 and 9 sleeves. Index 1 opens the second level with
    // 490 and its three siblings wait 195 each; indexes 5 and 9 open the next levels with 920,
    // followed by pauses of 260.
    void welcomeSleevesWaitLongerForEachNewLevel() {
        // The parents make a tree of four levels; a sleeve opening a level waits longest.
        const QList<int> expected{0,   490, 195, 195, 195, 920, 260, 260, 260,
                                  920, 260, 260, 260, 260, 260, 260, 260, 260};
        QCOMPARE(WelcomeCovers::revealPausesMs(), expected);
        // A parent has to stand before its children in the table, so that it is revealed by the
        // time a line is drawn to it. Index 0 is left out because it is its own parent.
        for (int i = 1; i < WelcomeCovers::sleeveCount; ++i)
            QVERIFY(WelcomeCovers::sleeves()[size_t(i)].parent < i);
    }

    void welcomeCoversFollowReduceMotionAndNeedsSpace() {
        // With Reduce Motion everything is there at once; while the setup needs the space
        // nothing is revealed and the constellation is gone, the backdrop alone stays.
        WelcomeCovers covers;
        covers.resize(1280, 800);
        // The need for space is set first, so that turning Reduce Motion on cannot reveal the
        // sleeves for a moment. A value of -1 means that not even sleeve 0 is revealed.
        covers.setNeedsSpace(true);
        covers.setReduceMotion(true);
        QCOMPARE(covers.revealed(), -1);
        QCOMPARE(covers.constellationOpacity(), 0.0);
        covers.setNeedsSpace(false);
        QCOMPARE(covers.revealed(), WelcomeCovers::sleeveCount - 1);
        QCOMPARE(covers.constellationOpacity(), 1.0);
        for (int i = 0; i < WelcomeCovers::sleeveCount; ++i)
            QCOMPARE(covers.sleeveVisibility(i), 1.0);
        // Starts at 1 because a line joins a sleeve to its parent, and sleeve 0 has no other
        // sleeve as parent.
        for (int i = 1; i < WelcomeCovers::sleeveCount; ++i)
            QCOMPARE(covers.lineFraction(i), 1.0);
        for (int k = 0; k < WelcomeCovers::threadCount; ++k)
            QCOMPARE(covers.threadFraction(k), 1.0);
        // grab() renders the widget without showing it, so the painting code runs once with
        // everything revealed.
        QVERIFY(!covers.grab().isNull());
    }

    void welcomeSleevesCarryTheirRecords_data() {
        QTest::addColumn<int>("index");
        // One row for each sleeve, named after its title. newRow() copies the name, so the
        // temporary string behind qPrintable may go.
        for (int i = 0; i < WelcomeCovers::sleeveCount; ++i)
            QTest::newRow(qPrintable(WelcomeCovers::sleeves()[size_t(i)].title)) << i;
    }
    void welcomeSleevesCarryTheirRecords() {
        // Each sleeve names its record, tells its link in one or two sentences, has a cover
        // picture of its own and a place in (or just beyond) the window.
        QFETCH(int, index);
        const WelcomeCovers::Sleeve &sleeve = WelcomeCovers::sleeves()[size_t(index)];
        QVERIFY(sleeve.asset.startsWith(QLatin1String("Welcome")));
        QVERIFY2(WelcomeCoverArt::has(sleeve.asset), qPrintable(sleeve.asset));
        for (int other = 0; other < WelcomeCovers::sleeveCount; ++other)
            QVERIFY(other == index || WelcomeCovers::sleeves()[size_t(other)].asset != sleeve.asset);
        // A title reads "artist · record", except for the artist's own sleeve, which has the name
        // alone. The loop below also rejects empty parts and stray spaces around the separator.
        const QStringList parts = sleeve.title.split(QStringLiteral(" · "));
        QCOMPARE(parts.size(), sleeve.isArtist ? 1 : 2);
        for (const QString &part : parts)
            QVERIFY(!part.trimmed().isEmpty() && part == part.trimmed());
        QVERIFY2(sleeve.connection.size() >= 71 && sleeve.connection.size() <= 140,
                 qPrintable(QString::number(sleeve.connection.size())));
        QVERIFY(sleeve.connection.endsWith(QLatin1Char('.')));
        // Positions are fractions of the window, so a sleeve's centre may lie up to a tenth of the
        // window outside it: 128 pixels at a width of 1280.
        QVERIFY(sleeve.x > -0.1 && sleeve.x < 1.1 && sleeve.y > -0.1 && sleeve.y < 1.1);
        QVERIFY(sleeve.side > 0 && sleeve.side < 0.3);
        QVERIFY(index == 0 ? sleeve.parent == 0 : sleeve.parent < index);
        // The hover test picks its artist and its song card by these two indexes, so its table has
        // to change together with the order of the sleeves.
        QCOMPARE(sleeve.isArtist, index == 3);
        QCOMPARE(sleeve.song.has_value(), index == 7);
        if (sleeve.song)
            QCOMPARE(sleeve.title, sleeve.song->artist + QStringLiteral(" · ") + sleeve.song->title);
    }

    void coverPicturesAreDrawnOnePerRecord() {
        // Every design differs from the others; an unknown name gets the plain sleeve.
        QSet<QByteArray> seen;
        for (const WelcomeCovers::Sleeve &sleeve : WelcomeCovers::sleeves()) {
            const QImage image = WelcomeCoverArt::image(sleeve.asset, 48);
            QCOMPARE(image.size(), QSize(48, 48));
            // This constructor copies the bytes, so the set keeps them after the image is gone.
            const QByteArray pixels(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
            QVERIFY2(!seen.contains(pixels), qPrintable(sleeve.asset));
            seen.insert(pixels);
        }
        QCOMPARE(WelcomeCoverArt::image(QStringLiteral("WelcomeMissing"), 16),
                 WelcomeCoverArt::image(QStringLiteral("WelcomeAlsoMissing"), 16));
    }

    void hoveringASleeveShowsItsStory_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("needsSpace");
        QTest::addColumn<int>("sleeve");
        QTest::addColumn<bool>("shown");
        QTest::newRow("the centre record in view") << true << false << 0 << true;
        QTest::newRow("the artist in view") << true << false << 3 << true;
        QTest::newRow("the song card in view") << true << false << 7 << true;
        // Without Reduce Motion the sleeves appear one after another, and the check comes before
        // the first of them is there.
        QTest::newRow("a sleeve that has not appeared yet") << false << false << 0 << false;
        QTest::newRow("while the setup needs the space") << true << true << 0 << false;
    }
    void hoveringASleeveShowsItsStory() {
        QFETCH(bool, reduceMotion);
        QFETCH(bool, needsSpace);
        QFETCH(int, sleeve);
        QFETCH(bool, shown);
        WelcomeCovers covers;
        covers.resize(1280, 800);
        covers.setReduceMotion(reduceMotion);
        covers.setNeedsSpace(needsSpace);
        covers.show();
        // The help event goes straight to the widget, so no pointer has to rest on it, but the
        // window must be on screen for its tool tip to be shown.
        QVERIFY(QTest::qWaitForWindowExposed(&covers));
        const WelcomeCovers::Sleeve &entry = WelcomeCovers::sleeves()[size_t(sleeve)];
        // The song card's credit lies to the right of its small cover.
        const QPoint at(int(entry.x * covers.width()) + (entry.song ? 20 : 0),
                        int(entry.y * covers.height()));
        // There is one tool tip for the whole application, so one left from an earlier row could
        // be taken for this one's.
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, covers.mapToGlobal(at));
        QApplication::sendEvent(&covers, &help);
        const QString expected = entry.title + QLatin1Char('\n') + entry.connection;
        // Checks the lookup on its own first, then the tip really on screen. A hidden tip counts
        // as empty text.
        QCOMPARE(covers.toolTipAt(at), shown ? expected : QString());
        QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), shown ? expected : QString());
        QToolTip::hideText();
    }

    void sleevesInViewAreAccessible_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("needsSpace");
        QTest::addColumn<int>("inView");
        QTest::newRow("all at once under Reduce Motion") << true << false << WelcomeCovers::sleeveCount;
        QTest::newRow("none before the first appears") << false << false << 0;
        QTest::newRow("none while the setup needs the space") << true << true << 0;
    }
    void sleevesInViewAreAccessible() {
        QFETCH(bool, reduceMotion);
        QFETCH(bool, needsSpace);
        QFETCH(int, inView);
        WelcomeCovers covers;
        covers.resize(1280, 800);
        covers.setReduceMotion(reduceMotion);
        covers.setNeedsSpace(needsSpace);
        QAccessibleInterface *collage = QAccessible::queryAccessibleInterface(&covers);
        QVERIFY(collage);
        // Sleeves not in view are missing from the children altogether, not just marked as hidden,
        // so a screen reader cannot reach them.
        QCOMPARE(collage->childCount(), inView);
        for (int i = 0; i < inView; ++i) {
            QAccessibleInterface *sleeve = collage->child(i);
            QVERIFY(sleeve);
            QCOMPARE(sleeve->text(QAccessible::Name), WelcomeCovers::sleeves()[size_t(i)].title);
            QCOMPARE(sleeve->text(QAccessible::Description), WelcomeCovers::sleeves()[size_t(i)].connection);
            // Child and index have to lead back to each other, since assistive tools walk the tree
            // in both directions.
            QCOMPARE(collage->indexOfChild(sleeve), i);
            QVERIFY(!sleeve->rect().isEmpty());
        }
    }

    void reducedMotionIsFinalAtOnce() {
        // Under Reduce Motion nothing animates: the value, the count and the headline are final
        // as soon as they are set.
        QList<double> steps;
        QObject owner;
        // With Reduce Motion there is no animation to return. The callback runs once, with the end
        // value 5, and never sees the start value 0.
        QVERIFY(!onboarding::animateValue(&owner, 0, 5, Motion::easeInOut(0.3), 100, true,
                                          [&](double v) { steps.append(v); }));
        QCOMPARE(steps, QList<double>{5});

        AnimatedCount count;
        count.setCount(12345, false, true);
        QCOMPARE(count.text(), QLocale().toString(12345));
        QVERIFY(!count.isAnimating());
        // The number stays the same and only the second argument changes: a dash then takes the
        // place of the count.
        count.setCount(12345, true, true);
        QCOMPARE(count.text(), QStringLiteral("—"));

        MorphingText headline;
        headline.setReduceMotion(true);
        headline.show();
        headline.setText(QStringLiteral("Indexing music"));
        QVERIFY(!headline.isAnimating());
    }

    void countsCountUpToTheirValue() {
        AnimatedCount count;
        count.setCount(2400, false, false);
        QVERIFY(count.isAnimating());
        // finalText() gives the end value while text() is still on its way there. QTRY_VERIFY
        // keeps the event loop running, without which the animation would not move on.
        QCOMPARE(count.finalText(), QLocale().toString(2400));
        QTRY_VERIFY(!count.isAnimating());
        QCOMPARE(count.text(), QLocale().toString(2400));
    }

    void coverAddressesAreHttpsOnly() {
        MusicItemSummary secure, plain, none;
        secure.artworkURLString = QStringLiteral("https://img.example/a.jpg");
        plain.artworkURLString = QStringLiteral("http://img.example/b.jpg");
        // The http address and the item without one are dropped. The first list comes before the
        // second and duplicates stay, so the secure address appears twice.
        const auto urls = ImportHeap::coverURLs({secure}, {plain, none, secure});
        QCOMPARE(urls, (QList<QUrl>{QUrl(QStringLiteral("https://img.example/a.jpg")),
                                    QUrl(QStringLiteral("https://img.example/a.jpg"))}));
    }
};

QTEST_MAIN(OnboardingTest)
#include "tst_onboarding.moc"
