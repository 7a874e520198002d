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

private:
    // The helper's next report line ("applied <raw>" or "applied default").
    QString nextReport(QProcess &helper);
};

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
    const QString scalable = theme + QStringLiteral("/scalable/apps/lirn.svg");
    const QString png48 = theme + QStringLiteral("/48x48/apps/lirn.png");
    // A home-folder install of Lirn put its own icon here before: it must survive.
    QVERIFY(QDir().mkpath(QFileInfo(scalable).path()));
    {
        QFile own(scalable);
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    }
    const QByteArray ownIcon = fileBytes(scalable);

    Defaults defaults(Defaults::standardPath());
    defaults.setValue(QStringLiteral("lirn.appIcon"), QStringLiteral("obsidianHalation"));
    QVERIFY(defaults.sync());

    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(qEnvironmentVariable("LIRN_BINARY_DIR") + QStringLiteral("/bin/lirn-docktile"), {});
    QVERIFY(helper.waitForStarted());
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

QTEST_MAIN(DockTileTest)
#include "tst_docktile.moc"
