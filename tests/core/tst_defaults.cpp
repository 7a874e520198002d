/*
 * Tests the settings store against a real file in a temporary configuration folder. Round-trip
 * tests set values, sync, and read them back through a second store, so a value held only in
 * memory can't pass. Damage tests write raw bytes to the standard path before a store is
 * constructed, then compare the copies left beside it. Permission tests take write access away
 * from the folder to make writes fail, then give it back and expect the pending changes on disk. A
 * TempXdg has to exist before the standard path is asked for, since it decides where that path
 * leads.
 */
#include "core/Defaults.h"
#include "support/EnforcedPermissions.h"
#include "support/TempXdg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

using namespace lirn;

namespace {

// The settings file at the standard place holds exactly these bytes.
bool writeSettingsFile(const QByteArray &bytes) {
    const QString path = Defaults::standardPath();
    QFile file(path);
    // The folder is made first because opening a file for writing does not create missing parents.
    // The byte count is compared too, so a write that takes only part of the fixture returns
    // false.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The copies of damaged files kept beside the settings, by name.
QMap<QString, QByteArray> keptCopies() {
    QMap<QString, QByteArray> copies;
    const QDir folder = QFileInfo(Defaults::standardPath()).dir();
    for (const QString &name : folder.entryList({u"Lirn.conf.damaged-*"_qs}, QDir::Files)) {
        QFile file(folder.filePath(name));
        // A copy that can't be opened is left out, so it shows up as a missing entry when the
        // copies are compared.
        if (file.open(QIODevice::ReadOnly))
            copies.insert(name, file.readAll());
    }
    return copies;
}

} // namespace

class DefaultsTest : public QObject {
    Q_OBJECT
private slots:
    void standardPathFollowsConfigHome() {
        test::TempXdg xdg;
        QCOMPARE(Defaults::standardPath(), xdg.configHome() + u"/Lirn/Lirn.conf"_qs);
        Defaults defaults;
        QCOMPARE(defaults.filePath(), Defaults::standardPath());
    }

    // The rows pick keys and values that collide with Qt's INI format: a slash groups keys,
    // General names the default section, commas separate list items, a leading @ marks encoded
    // values, and a percent sign starts an escape in a key.
    void valuesRoundTripThroughTheFile_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QByteArray binary;
        // Bytes 0 to 255 once each, so the value includes zero, line breaks and sequences that are
        // not UTF-8.
        for (int i = 0; i < 256; ++i)
            binary.append(char(i));
        QTest::newRow("dotted key, text") << u"lirn.appearance"_qs << QVariant(u"dark"_qs);
        QTest::newRow("data with every byte") << u"lirn.savedPlaybackSnapshot"_qs << QVariant(binary);
        QTest::newRow("json data") << u"draft.2F9C1E7A-0000-4000-8000-000000000001"_qs
                                   << QVariant(QByteArray("{\"nodes\":[],\"a\":\"=;#\"}"));
        QTest::newRow("text starting with @") << u"listenLater"_qs << QVariant(u"@ByteArray(x)"_qs);
        QTest::newRow("text with comma") << u"lirn.ai.provider"_qs << QVariant(u"a, b"_qs);
        QTest::newRow("list") << u"views.x"_qs << QVariant(QStringList{u"a"_qs, u"b,c"_qs});
        QTest::newRow("key named General") << u"General"_qs << QVariant(u"v"_qs);
        QTest::newRow("key with slash") << u"a/b"_qs << QVariant(u"slash"_qs);
        QTest::newRow("key with backslash and percent") << u"a\\b%2F"_qs << QVariant(u"x"_qs);
        QTest::newRow("unicode key and value") << u"listening.Zoë"_qs << QVariant(u"Ärn ☃"_qs);
    }
    void valuesRoundTripThroughTheFile() {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        test::TempXdg xdg;
        {
            // The inner scope destroys this store before the next one opens the file.
            Defaults defaults;
            QVERIFY(defaults.setValue(key, value));
            QVERIFY(defaults.sync());
        }
        Defaults reopened;
        QVERIFY(reopened.contains(key));
        QCOMPARE(reopened.value(key), value);
        // Comparing the whole key list also catches a key that was stored under an escaped or
        // split name.
        QCOMPARE(reopened.allKeys(), QStringList{key});
    }

    void keysWithSlashesStayApart() {
        test::TempXdg xdg;
        Defaults defaults;
        // By INI grouping, a is both a value and the parent of a/b, and a%2Fb is how a/b looks
        // when percent-encoded. A careless mapping of slashes would merge two of the three.
        defaults.setValue(u"a/b"_qs, 1);
        defaults.setValue(u"a"_qs, 2);
        defaults.setValue(u"a%2Fb"_qs, 3);
        // The first store is still alive when the second is built, so the values must reach the
        // disk here and not in a destructor.
        defaults.sync();
        Defaults reopened;
        QCOMPARE(reopened.integer(u"a/b"_qs), 1);
        QCOMPARE(reopened.integer(u"a"_qs), 2);
        QCOMPARE(reopened.integer(u"a%2Fb"_qs), 3);
        reopened.remove(u"a/b"_qs);
        QVERIFY(reopened.contains(u"a"_qs));
        QVERIFY(!reopened.contains(u"a/b"_qs));
        QVERIFY(reopened.contains(u"a%2Fb"_qs));
    }

    void typedGettersAfterReopening() {
        test::TempXdg xdg;
        {
            Defaults defaults;
            defaults.setValue(u"setup.complete"_qs, true);
            defaults.setValue(u"music.connected"_qs, false);
            defaults.setValue(u"lirn.volume"_qs, 0.75);
            // 2^40 is 1099511627776, which a getter working in 32 bits would lose.
            defaults.setValue(u"lirn.count"_qs, Q_INT64_C(1) << 40);
            defaults.setValue(u"lirn.word"_qs, u"maybe"_qs);
            // In INI form a list with one item looks like plain text, yet the list getter must
            // still return a list.
            defaults.setValue(u"lirn.one"_qs, QStringList{u"only"_qs});
            defaults.sync();
        }
        Defaults defaults;
        QCOMPARE(defaults.boolean(u"setup.complete"_qs), true);
        // The fallback is the opposite of the stored value, so the check fails if a stored false
        // is taken for a missing key.
        QCOMPARE(defaults.boolean(u"music.connected"_qs, true), false);
        // The word is neither true nor false, so the fallback comes back. The number getter below
        // treats the same word likewise and returns -1.0.
        QCOMPARE(defaults.boolean(u"lirn.word"_qs, true), true);
        QCOMPARE(defaults.boolean(u"missing"_qs, true), true);
        QCOMPARE(defaults.number(u"lirn.volume"_qs), 0.75);
        QCOMPARE(defaults.number(u"lirn.word"_qs, -1.0), -1.0);
        QCOMPARE(defaults.integer(u"lirn.count"_qs), Q_INT64_C(1) << 40);
        QCOMPARE(defaults.string(u"missing"_qs, u"fallback"_qs), u"fallback"_qs);
        QCOMPARE(defaults.stringList(u"lirn.one"_qs), QStringList{u"only"_qs});
        QCOMPARE(defaults.data(u"missing"_qs), QByteArray());
    }

    void changeSignalAndRemoval() {
        test::TempXdg xdg;
        Defaults defaults;
        QSignalSpy spy(&defaults, &Defaults::changed);
        // An empty key is refused with false and without a signal, as the count below confirms.
        QVERIFY(!defaults.setValue(QString(), 1));
        defaults.setValue(u"draft.one"_qs, QByteArray("1"));
        defaults.setValue(u"draft.two"_qs, QByteArray("2"));
        defaults.setValue(u"views.one"_qs, QByteArray("3"));
        defaults.remove(u"draft.one"_qs);
        defaults.remove(u"draft.never"_qs);
        // Three sets and one removal make four signals; the refused key and the removal of a key
        // never stored add none. Index 3 is therefore the removal, whose first argument is the
        // key.
        QCOMPARE(spy.size(), 4);
        QCOMPARE(spy.at(3).at(0).toString(), u"draft.one"_qs);
        QCOMPARE(defaults.keysWithPrefix(u"draft."_qs), QStringList{u"draft.two"_qs});
    }

    // Each damage seen is kept as it was, once, and what could be read is still read.
    void damagedFilesAreKeptAsideOnceEach() {
        test::TempXdg xdg;
        // The last section header lacks its closing bracket, while the lines before it stay
        // readable.
        const QByteArray first("[General]\nlirn.word=kept\n[views.cut");
        // This header is cut as well, and 0xff is a byte that never occurs in UTF-8.
        const QByteArray second("[General]\nlirn.word=kept\n[listening.\xff");
        QVERIFY(writeSettingsFile(first));
        {
            Defaults defaults;
            QCOMPARE(defaults.problem(), std::optional(DefaultsProblem::damaged));
            QCOMPARE(defaults.string(u"lirn.word"_qs), u"kept"_qs);
            // firstKey needs a map that is not empty, so the copy must exist as soon as the
            // constructor has returned.
            QVERIFY(defaults.problemDetail().contains(keptCopies().firstKey()));
            // This write replaces the damaged file, so afterwards the original bytes survive only
            // in the copy.
            defaults.setValue(u"lirn.other"_qs, 1);
            QVERIFY(defaults.sync());
        }
        QCOMPARE(keptCopies().values(), QList<QByteArray>{first});
        QCOMPARE(Defaults().problem(), std::nullopt);
        // The same damage again is already kept; other damage is kept beside it.
        QVERIFY(writeSettingsFile(first));
        QCOMPARE(Defaults().problem(), std::optional(DefaultsProblem::damaged));
        QCOMPARE(keptCopies().values(), QList<QByteArray>{first});
        QVERIFY(writeSettingsFile(second));
        QCOMPARE(Defaults().problem(), std::optional(DefaultsProblem::damaged));
        QList<QByteArray> both = keptCopies().values();
        // The copies arrive sorted by file name, which need not be the order in which the damage
        // was seen, so both lists are sorted by content.
        std::sort(both.begin(), both.end());
        QList<QByteArray> expected{first, second};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(both, expected);
    }

    void damageIsToldApart_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("a whole file") << QByteArray("[General]\nlirn.word=Zo\xc3\xab\n") << false;
        QTest::newRow("a section header cut off") << QByteArray("[General]\nlirn.word=a\n[views.cut") << true;
        // 0xeb is ë in Latin-1. In UTF-8 it opens a three-byte sequence, which the line break then
        // interrupts.
        QTest::newRow("bytes that are not UTF-8 in a value")
            << QByteArray("[General]\nlirn.word=Zo\xeb\n") << true;
        // 0xc3 opens a two-byte character whose second byte is missing, so here the cut falls
        // inside a value and not in a header.
        QTest::newRow("a character cut in half at the end")
            << QByteArray("[General]\nlirn.word=Zo\xc3") << true;
    }
    // What the next write would lose is kept; a whole file is left alone.
    void damageIsToldApart() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, damaged);
        test::TempXdg xdg;
        QVERIFY(writeSettingsFile(bytes));
        Defaults defaults;
        // An empty optional never equals a value, so a store without a problem gives false here.
        QCOMPARE(defaults.problem() == DefaultsProblem::damaged, damaged);
        QCOMPARE(keptCopies().values(), damaged ? QList<QByteArray>{bytes} : QList<QByteArray>{});
    }

    // With no copy of a damaged file kept (a full disk, a read-only folder), the file stays as it
    // was; changes made meanwhile read back, and are written once a copy is kept, not before.
    void aDamagedFileWaitsForItsCopy() {
        test::TempXdg xdg;
        const QString folder = QFileInfo(Defaults::standardPath()).path();
        const QByteArray bytes("[General]\nlirn.word=kept\nlirn.gone=1\n[views.cut");
        QVERIFY(writeSettingsFile(bytes));
        // Reads the file afresh on each call, bypassing the store, whose answers already include
        // changes not yet written.
        const auto onDisk = [] {
            QFile file(Defaults::standardPath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        test::EnforcedPermissions enforced;
        // The test depends on folder permissions having an effect, which they don't for a process
        // running as root.
        QVERIFY(enforced.holds());
        // With read and execute left, the settings can still be found and read, but no file can be
        // created in the folder, neither a copy nor a replacement.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        Defaults defaults;
        QCOMPARE(defaults.problem(), std::optional(DefaultsProblem::damaged));
        defaults.setValue(u"lirn.second"_qs, 2);
        // This key comes from the damaged file, so the removal has to hide a value that is still
        // on disk.
        defaults.remove(u"lirn.gone"_qs);
        QCOMPARE(defaults.integer(u"lirn.second"_qs), 2);
        QVERIFY(!defaults.contains(u"lirn.gone"_qs));
        // The key list combines file and pending changes: lirn.word is read, lirn.second is
        // waiting, and lirn.gone is hidden.
        QStringList keys = defaults.keysWithPrefix(u"lirn."_qs);
        keys.sort();
        QCOMPARE(keys, (QStringList{u"lirn.second"_qs, u"lirn.word"_qs}));
        QVERIFY(!defaults.sync());
        QCOMPARE(onDisk(), bytes);
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner));
        // The same store now keeps the copy first and then writes the changes it has held since
        // the failed sync.
        QVERIFY(defaults.sync());
        QCOMPARE(keptCopies().values(), QList<QByteArray>{bytes});
        const QByteArray written = onDisk();
        QVERIFY2(written.contains("lirn.word=kept") && written.contains("lirn.second=2") &&
                     !written.contains("lirn.gone"),
                 written.constData());
    }

    // One failed write (a full disk, a folder made read-only) does not make every later one
    // look failed, nor is the change lost when nothing else changes after it.
    void aFailedWriteIsTriedAgainOnItsOwn() {
        test::TempXdg xdg;
        const QString folder = QFileInfo(Defaults::standardPath()).path();
        Defaults defaults;
        // A first successful write creates the folder and the file, which setPermissions needs to
        // find below.
        defaults.setValue(u"lirn.first"_qs, 1);
        QVERIFY(defaults.sync());
        QSignalSpy failed(&defaults, &Defaults::writeFailed);
        QSignalSpy recovered(&defaults, &Defaults::writeRecovered);
        {
            test::EnforcedPermissions enforced;
            QVERIFY(enforced.holds());
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            defaults.setValue(u"lirn.second"_qs, 2);
            QVERIFY(!defaults.sync());
            // QSignalSpy::wait counts only signals that arrive during the wait, so writeFailed
            // must come from the event loop and not from within sync.
            QVERIFY(failed.wait(5000));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner));
            // Nothing calls the store between giving the access back and this wait, so the
            // recovery has to come from its own retry, within 20 seconds.
            QVERIFY(recovered.wait(20000));
            QVERIFY(defaults.sync());
        }
        QFile file(Defaults::standardPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY(written.contains("lirn.first=1") && written.contains("lirn.second=2"));
    }
};

QTEST_GUILESS_MAIN(DefaultsTest)
#include "tst_defaults.moc"
