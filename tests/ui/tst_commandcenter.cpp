// The command centre: every name reaches its own notification and nothing else.

#include "ui/window/CommandCenter.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace lirn;

class TestCommandCenter : public QObject {
    Q_OBJECT
private slots:
    void eachNameReachesItsOwnSignal();
    void unknownNamesAreRefused();
    void menuItemsPostKnownNames();
    void postingFromAnotherThreadArrivesOnTheMainThread();
};

void TestCommandCenter::eachNameReachesItsOwnSignal() {
    CommandCenter center;
    const QStringList names = CommandCenter::commandNames();
    // A set drops duplicates, so equal sizes prove that no name is listed twice.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    for (const QString &name : names) {
        // The signal named after the command word, e.g. "lirn.zoomIn" -> zoomIn().
        const QByteArray word = name.mid(5).toLatin1();
        // The lookup needs the full signature. mid(5) cuts the five characters of "lirn.", so
        // "lirn.zoomIn" becomes "zoomIn()"; an index of -1 means there is no such signal.
        const int index = center.metaObject()->indexOfSignal(QByteArray(word + "()").constData());
        QVERIFY2(index >= 0, word.constData());
        // Both spies are made anew for each name, so their counts start at zero on each pass.
        QSignalSpy own(&center, center.metaObject()->method(index));
        QSignalSpy any(&center, &CommandCenter::posted);
        QVERIFY(center.post(name));
        QCOMPARE(own.count(), 1);
        QCOMPARE(any.count(), 1);
        QCOMPARE(any.first().first().toString(), name);
    }
}

// Three near misses: a known prefix with an unknown word, a known word without its prefix, and a
// known name in capitals. Matching is therefore exact and case sensitive.
void TestCommandCenter::unknownNamesAreRefused() {
    CommandCenter center;
    QSignalSpy any(&center, &CommandCenter::posted);
    QVERIFY(!center.post(QStringLiteral("lirn.nothing")));
    QVERIFY(!center.post(QStringLiteral("newBoard")));
    QVERIFY(!center.post(QStringLiteral("LIRN.NEWBOARD")));
    QCOMPARE(any.count(), 0);
}

void TestCommandCenter::menuItemsPostKnownNames() {
    const QList<CommandCenter::MenuItem> items = CommandCenter::menuItems();
    QSet<QString> covered;
    for (const CommandCenter::MenuItem &item : items) {
        QVERIFY2(CommandCenter::isCommandName(item.name), qPrintable(item.name));
        covered.insert(item.name);
        // No Meta (Command) key: Ctrl stands in for it.
        QVERIFY(!item.keys.toString().contains(QStringLiteral("Meta")));
    }
    const QStringList names = CommandCenter::commandNames();
    // Equal sets mean that no command lacks a menu item; two items may still share a name.
    QCOMPARE(covered, QSet<QString>(names.begin(), names.end()));
}

void TestCommandCenter::postingFromAnotherThreadArrivesOnTheMainThread() {
    CommandCenter center;
    QThread *seenOn = nullptr;
    connect(&center, &CommandCenter::reopenTab, this, [&] { seenOn = QThread::currentThread(); });
    QSignalSpy spy(&center, &CommandCenter::reopenTab);
    std::unique_ptr<QThread> worker(QThread::create([&] { center.post(CommandCenter::reopenTabName); }));
    worker->start();
    // This blocks the main thread without running its event loop. A notification queued to it is
    // delivered only inside spy.wait() below, which needs the signal to arrive after that call
    // begins.
    worker->wait();
    QVERIFY(spy.wait(30000));
    QCOMPARE(seenOn, QThread::currentThread());
}

QTEST_MAIN(TestCommandCenter)

#include "tst_commandcenter.moc"
