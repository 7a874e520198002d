#include "music/MusicItemSummary.h"
#include "ui/onboarding/FirstLaunchState.h"
#include "ui/onboarding/ImportHeap.h"
#include "ui/onboarding/MorphingText.h"
#include "ui/onboarding/WelcomeCovers.h"

#include <QApplication>
#include <QtTest>

using namespace lirn;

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
        QTest::newRow("stage with a count")
            << "Loading favorites · 120" << true << QStringList() << "Loading favorites";
        QTest::newRow("done") << "Updating recent activity" << false << QStringList()
                              << "Your library is ready";
        QTest::newRow("done with failures") << "" << false << QStringList{"songs"} << "Import incomplete";
    }
    void headline() {
        QFETCH(QString, stage);
        QFETCH(bool, working);
        QFETCH(QStringList, failed);
        QFETCH(QString, headline);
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
        QTest::newRow("centre goes down") << QPointF(0.5, 0.5) << false << QPointF(600, 400 + 338.5);
        QTest::newRow("farther on x goes sideways")
            << QPointF(0.6, 0.52) << false << QPointF(600 + 412.5 + 14.4, 416);
        QTest::newRow("taller zone with the ai step")
            << QPointF(0.5, 0.9) << true << QPointF(600, 400 + 459.5 + 38.4);
    }
    void landingPlacesKeepOffThePanel() {
        QFETCH(QPointF, unit);
        QFETCH(bool, ai);
        QFETCH(QPointF, expected);
        const QPointF at = ImportHeap::screenPoint(unit, QSizeF(1200, 800), ai);
        QVERIFY2(std::abs(at.x() - expected.x()) < 1e-6 && std::abs(at.y() - expected.y()) < 1e-6,
                 qPrintable(QStringLiteral("%1, %2").arg(at.x()).arg(at.y())));
    }

    void edgeColorOfOneColourIsThatColour() {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 90));
        QCOMPARE(ImportHeap::edgeColor(image).rgb(), QColor(200, 40, 90).rgb());
        QCOMPARE(ImportHeap::edgeColor(QImage()), QColor(Qt::gray));
    }

    void settlingRemovesBuriedAndExcessCovers() {
        // 40 landed covers all on one spot: only the topmost is visible.
        QList<ImportHeap::Drop> stack(40);
        for (int i = 0; i < stack.size(); ++i) {
            stack[i].id = i;
            stack[i].position = QPointF(0.05, 0.1);
        }
        QCOMPARE(ImportHeap::dropsToSettle(stack, 31, QSizeF(1200, 800), false), QList<int>());
        const QList<int> removed = ImportHeap::dropsToSettle(stack, 40, QSizeF(1200, 800), false);
        QCOMPARE(removed.size(), 39);
        QVERIFY(!removed.contains(39));
        QCOMPARE(removed.first(), 38); // highest index first, so the rest stay valid
    }

    void welcomeSleevesWaitLongerForEachNewLevel() {
        // The parents make a tree of four levels; a sleeve opening a level waits longest.
        const QList<int> expected{0,   490, 195, 195, 195, 920, 260, 260, 260,
                                  920, 260, 260, 260, 260, 260, 260, 260, 260};
        QCOMPARE(WelcomeCovers::revealPausesMs(), expected);
        for (int i = 1; i < WelcomeCovers::sleeveCount; ++i)
            QVERIFY(WelcomeCovers::sleeves()[size_t(i)].parent < i);
    }

    void welcomeCoversFollowReduceMotionAndNeedsSpace() {
        // With Reduce Motion everything is there at once; while the setup needs the space
        // nothing is revealed and the constellation is gone, the backdrop alone stays.
        WelcomeCovers covers;
        covers.resize(1280, 800);
        covers.setNeedsSpace(true);
        covers.setReduceMotion(true);
        QCOMPARE(covers.revealed(), -1);
        QCOMPARE(covers.constellationOpacity(), 0.0);
        covers.setNeedsSpace(false);
        QCOMPARE(covers.revealed(), WelcomeCovers::sleeveCount - 1);
        QCOMPARE(covers.constellationOpacity(), 1.0);
        for (int i = 0; i < WelcomeCovers::sleeveCount; ++i)
            QCOMPARE(covers.sleeveVisibility(i), 1.0);
        for (int i = 1; i < WelcomeCovers::sleeveCount; ++i)
            QCOMPARE(covers.lineFraction(i), 1.0);
        for (int k = 0; k < WelcomeCovers::threadCount; ++k)
            QCOMPARE(covers.threadFraction(k), 1.0);
        QVERIFY(!covers.grab().isNull());
    }

    void coverAddressesAreHttpsOnly() {
        MusicItemSummary secure, plain, none;
        secure.artworkURLString = QStringLiteral("https://img.example/a.jpg");
        plain.artworkURLString = QStringLiteral("http://img.example/b.jpg");
        const auto urls = ImportHeap::coverURLs({secure}, {plain, none, secure});
        QCOMPARE(urls, (QList<QUrl>{QUrl(QStringLiteral("https://img.example/a.jpg")),
                                    QUrl(QStringLiteral("https://img.example/a.jpg"))}));
    }
};

QTEST_MAIN(OnboardingTest)
#include "tst_onboarding.moc"
