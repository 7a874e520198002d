// The icon choice made in the application reaches the helper over the session bus, and the
// helper installs the chosen theme's icon for the desktop entry, or restores the default.
#include "core/Defaults.h"
#include "platform/desktop/DockTileNotice.h"
#include "support/TempXdg.h"
#include "ui/drawer/AppIconChoice.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace lirn;

namespace {

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class DockTileTest : public QObject {
    Q_OBJECT
private slots:
    void followsTheChoice();
    void aFloodOfSignalsInstallsOnce();
    void keepsTheOwnIconBesideAnEarlierManifest();

private:
    // Stores the choice, then starts the helper, which reports what it applied first.
    static void startHelper(QProcess &helper, Defaults &defaults, const QString &stored);
    // The helper's next report line ("applied <raw>" or "applied default").
    static QString nextReport(QProcess &helper);
};

void DockTileTest::startHelper(QProcess &helper, Defaults &defaults, const QString &stored) {
    defaults.setValue(QStringLiteral("lirn.appIcon"), stored);
    QVERIFY(defaults.sync());
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(qEnvironmentVariable("LIRN_BINARY_DIR") + QStringLiteral("/bin/lirn-docktile"), {});
    QVERIFY(helper.waitForStarted());
}

QString DockTileTest::nextReport(QProcess &helper) {
    while (!helper.canReadLine()) {
        QSignalSpy more(&helper, &QProcess::readyReadStandardOutput);
        if (!more.wait(10000))
            return QStringLiteral("<no report>");
    }
    return QString::fromUtf8(helper.readLine()).trimmed();
}

void DockTileTest::followsTheChoice() {
    test::TempXdg xdg;
    const QString theme = xdg.dataHome() + QStringLiteral("/icons/hicolor");
    const QString scalable = theme + QStringLiteral("/scalable/apps/fm.lirn.Lirn.svg");
    const QString png48 = theme + QStringLiteral("/48x48/apps/fm.lirn.Lirn.png");
    // A home-folder install of Lirn put its own icon here before: it must survive.
    QVERIFY(QDir().mkpath(QFileInfo(scalable).path()));
    {
        QFile own(scalable);
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    }
    const QByteArray ownIcon = fileBytes(scalable);

    Defaults defaults(Defaults::standardPath());
    QProcess helper;
    startHelper(helper, defaults, QStringLiteral("obsidianHalation"));
    // At start it applies what is stored: the default, so nothing of its own is installed.
    QCOMPARE(nextReport(helper), QStringLiteral("applied default"));
    QCOMPARE(fileBytes(scalable), ownIcon);

    // The application's choice: stored, then announced on the bus.
    QVERIFY(applyAppIcon(AppIconChoice::reededGlass, true, &defaults));
    QCOMPARE(nextReport(helper), QStringLiteral("applied reededGlass"));
    QVERIFY(fileBytes(scalable).contains("<svg"));
    QVERIFY(fileBytes(scalable) != ownIcon);
    QVERIFY(QFileInfo(png48).size() > 0);

    QVERIFY(applyAppIcon(AppIconChoice::studioWhite, true, &defaults));
    QCOMPARE(nextReport(helper), QStringLiteral("applied studioWhite"));
    const QByteArray studio = fileBytes(scalable);

    // A value it does not know counts as the default: its own icon goes, the earlier one is back.
    defaults.setValue(QStringLiteral("lirn.appIcon"), QStringLiteral("Studio White"));
    QVERIFY(defaults.sync());
    QVERIFY(sendDockTileIconChanged());
    QCOMPARE(nextReport(helper), QStringLiteral("applied default"));
    QVERIFY(studio != ownIcon);
    QCOMPARE(fileBytes(scalable), ownIcon);
    QVERIFY(!QFileInfo::exists(png48));

    // Choosing the default theme in the application leads to the same.
    QVERIFY(applyAppIcon(AppIconChoice::cobaltShutter, true, &defaults));
    QCOMPARE(nextReport(helper), QStringLiteral("applied cobaltShutter"));
    QVERIFY(applyAppIcon(AppIconChoice::obsidianHalation, true, &defaults));
    QCOMPARE(nextReport(helper), QStringLiteral("applied default"));
    QCOMPARE(fileBytes(scalable), ownIcon);

    helper.terminate();
    QVERIFY(helper.waitForFinished(10000));
}

void DockTileTest::aFloodOfSignalsInstallsOnce() {
    test::TempXdg xdg;
    Defaults defaults(Defaults::standardPath());
    QProcess helper;
    startHelper(helper, defaults, QStringLiteral("obsidianHalation"));
    QCOMPARE(nextReport(helper), QStringLiteral("applied default"));

    // Any client of the session bus may send the signal, as often as it likes: one change of
    // the choice is one install, and signals without a change install nothing.
    defaults.setValue(QStringLiteral("lirn.appIcon"), QStringLiteral("reededGlass"));
    QVERIFY(defaults.sync());
    for (int i = 0; i < 200; ++i)
        QVERIFY(sendDockTileIconChanged());
    QCOMPARE(nextReport(helper), QStringLiteral("applied reededGlass"));
    for (int i = 0; i < 200; ++i)
        QVERIFY(sendDockTileIconChanged());
    QVERIFY(applyAppIcon(AppIconChoice::studioWhite, true, &defaults));
    QCOMPARE(nextReport(helper), QStringLiteral("applied studioWhite"));
    QVERIFY(applyAppIcon(AppIconChoice::obsidianHalation, true, &defaults));
    QCOMPARE(nextReport(helper), QStringLiteral("applied default"));

    // Icons taken away behind its back are put back at the next signal.
    QVERIFY(applyAppIcon(AppIconChoice::cobaltShutter, true, &defaults));
    QCOMPARE(nextReport(helper), QStringLiteral("applied cobaltShutter"));
    QVERIFY(QDir(xdg.dataHome() + QStringLiteral("/icons")).removeRecursively());
    QVERIFY(sendDockTileIconChanged());
    QCOMPARE(nextReport(helper), QStringLiteral("applied cobaltShutter"));
    QVERIFY(
        QFileInfo::exists(xdg.dataHome() + QStringLiteral("/icons/hicolor/scalable/apps/fm.lirn.Lirn.svg")));

    helper.terminate();
    QVERIFY(helper.waitForFinished(10000));
}

void DockTileTest::keepsTheOwnIconBesideAnEarlierManifest() {
    // A helper that installed the icon under its earlier name left its manifest; the user's own
    // icon of today's name is still theirs, kept aside and put back.
    test::TempXdg xdg;
    const QString theme = xdg.dataHome() + QStringLiteral("/icons/hicolor");
    const QString scalable = theme + QStringLiteral("/scalable/apps/fm.lirn.Lirn.svg");
    QVERIFY(QDir().mkpath(QFileInfo(scalable).path()));
    {
        QFile earlier(theme + QStringLiteral("/.lirn-docktile-installed"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("reededGlass");
        QFile own(scalable);
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    }
    const QByteArray ownIcon = fileBytes(scalable);

    Defaults defaults(Defaults::standardPath());
    QProcess helper;
    startHelper(helper, defaults, QStringLiteral("reededGlass"));
    QCOMPARE(nextReport(helper), QStringLiteral("applied reededGlass"));
    QVERIFY(fileBytes(scalable) != ownIcon);

    QVERIFY(applyAppIcon(AppIconChoice::obsidianHalation, true, &defaults));
    QCOMPARE(nextReport(helper), QStringLiteral("applied default"));
    QCOMPARE(fileBytes(scalable), ownIcon);

    helper.terminate();
    QVERIFY(helper.waitForFinished(10000));
}

QTEST_MAIN(DockTileTest)
#include "tst_docktile.moc"
