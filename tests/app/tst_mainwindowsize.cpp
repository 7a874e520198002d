// The main window as it first opens on screens of several sizes. Each screen is the offscreen
// platform's one screen, so every row runs in a process of its own (see main below).
#include "app/LirnMainWindow.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace lirn;

namespace {
constexpr char screenVariable[] = "LIRN_TEST_SCREEN";

/// In a child process on the given screen: the window's size, and whether it lies inside the
/// screen's available area once shown.
int measureOnThisScreen(int argc, char **argv) {
    QApplication app(argc, argv);
    LirnMainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    const QRect room = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    std::printf("%d %d %d %d\n", window.width(), window.height(), room.contains(frame) ? 1 : 0,
                window.isMaximized() ? 1 : 0);
    return 0;
}
} // namespace

class MainWindowSizeTest : public QObject {
    Q_OBJECT
private slots:
    void opensInsideTheScreen_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("a large screen") << QSize(1920, 1080) << QSize(1280, 800) << false;
        QTest::newRow("room for the window and its frame") << QSize(1360, 880) << QSize(1280, 800) << false;
        QTest::newRow("a small screen") << QSize(1024, 700) << QSize(1020, 696) << true;
        QTest::newRow("too small for the frame") << QSize(1280, 800) << QSize(1276, 796) << true;
    }
    // The window opens at its preferred size where there is room, and never larger than the
    // screen it opens on.
    void opensInsideTheScreen() {
        QFETCH(QSize, screen);
        QFETCH(QSize, expected);
        QFETCH(bool, maximized);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("screens.json"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({"screens": [{"name": "S", "x": 0, "y": 0, "width": %1, "height": %2,
                                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(screen.width())
                       .arg(screen.height())
                       .toUtf8());
        file.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(screenVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QStringList seen = QString::fromUtf8(child.readAllStandardOutput()).simplified().split(u' ');
        QCOMPARE(seen.size(), 4);
        QCOMPARE(QSize(seen.at(0).toInt(), seen.at(1).toInt()), expected);
        QCOMPARE(seen.at(2), QStringLiteral("1")); // the frame lies inside the screen's room
        QCOMPARE(seen.at(3) == u'1', maximized);
    }
};

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsSet(screenVariable))
        return measureOnThisScreen(argc, argv);
    QApplication app(argc, argv);
    MainWindowSizeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindowsize.moc"
