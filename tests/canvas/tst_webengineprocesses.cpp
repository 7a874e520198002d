// How the web engine's helper processes are started: the page's process gets the allocator
// settings the app makes for it, and a setting the user made stays theirs.

#include "RecordingJavaScriptRunner.h"
#include "WaitUntil.h"
#include "canvas/host/WebEngineProcesses.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace lirn {

namespace {

// The value of one variable in a process's environment as it was when the process started.
QByteArray environmentOf(qint64 pid, const QByteArray &name) {
    // Linux keeps a process's starting environment here as NAME=value entries separated by NUL
    // bytes, hence the split on '\0'.
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    // An unreadable file gives the same empty result as a missing variable. The values this is
    // compared with are not empty, so both cases fail the test.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The '=' belongs to the prefix, so a longer variable name that merely begins with this one
    // doesn't match.
    for (const QByteArray &entry : file.readAll().split('\0'))
        if (entry.startsWith(QByteArray(name + '=')))
            return entry.mid(name.size() + 1);
    return {};
}

} // namespace

class WebEngineProcessesTest : public QObject {
    Q_OBJECT

private slots:
    void thePageProcessStartsWithTheAllocatorSettings_data();
    void thePageProcessStartsWithTheAllocatorSettings();
    void theUsersSettingStays_data();
    void theUsersSettingStays();
};

void WebEngineProcessesTest::thePageProcessStartsWithTheAllocatorSettings_data() {
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("two arenas") << QByteArray("MALLOC_ARENA_MAX") << QByteArray("2");
    QTest::newRow("big blocks in pages of their own")
        << QByteArray("MALLOC_MMAP_THRESHOLD_") << QByteArray::number(webEngineMmapThreshold);
}

// Looks at the environment of a live render process, not at this program's own, so it shows what
// was really inherited at the start.
void WebEngineProcessesTest::thePageProcessStartsWithTheAllocatorSettings() {
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    // The profile is declared before the page because it must outlive it: locals are destroyed in
    // reverse order.
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    // Loading some content makes sure there is a render process to ask about; without one the pid
    // is 0.
    page.setHtml(QStringLiteral("<!doctype html><p>page</p>"));
    QVERIFY(loaded.wait(30000));
    QVERIFY(page.renderProcessPid() > 0);
    QCOMPARE(environmentOf(page.renderProcessPid(), variable), value);
}

// The first two columns are what the user set; the last two are the variable looked at afterwards
// and what it must hold. In the tunable rows it must stay unset, which reads back as an empty
// array.
void WebEngineProcessesTest::theUsersSettingStays_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("an arena count of the user's stays") << QByteArray("MALLOC_ARENA_MAX") << QByteArray("8")
                                                        << QByteArray("MALLOC_ARENA_MAX") << QByteArray("8");
    QTest::newRow("a tunable of the user's is not overridden")
        << QByteArray("GLIBC_TUNABLES") << QByteArray("glibc.malloc.arena_max=6")
        << QByteArray("MALLOC_ARENA_MAX") << QByteArray();
    QTest::newRow("a block size of the user's stays")
        << QByteArray("MALLOC_MMAP_THRESHOLD_") << QByteArray("65536") << QByteArray("MALLOC_MMAP_THRESHOLD_")
        << QByteArray("65536");
    QTest::newRow("a block size tunable of the user's is not overridden")
        << QByteArray("GLIBC_TUNABLES") << QByteArray("glibc.malloc.mmap_threshold=65536")
        << QByteArray("MALLOC_MMAP_THRESHOLD_") << QByteArray();
}

// Runs the preparation again in this process and reads the result straight from its own
// environment; no page is involved.
void WebEngineProcessesTest::theUsersSettingStays() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, expected);
    const QByteArray before = qgetenv(variable.constData());
    // main() has already prepared the environment, so the variable is cleared first. This must
    // come before the user's value is set: in two rows both names are the same, and clearing later
    // would wipe that value.
    qunsetenv(variable.constData());
    qputenv(name.constData(), value);
    prepareWebEngineProcesses();
    const QByteArray found = qgetenv(variable.constData());
    // Cleaning up comes before the comparison because a failing QCOMPARE returns at once. Removing
    // the name first matters where it equals the variable, or the restored value would be removed
    // again.
    qunsetenv(name.constData());
    qputenv(variable.constData(), before);
    QCOMPARE(found, expected);
}

} // namespace lirn

// Written out instead of using QTEST_MAIN because the environment has to be ready before the
// application exists and before any helper process is started, since a process inherits its
// environment only at its start.
int main(int argc, char **argv) {
    lirn::test::prepareWebEngineEnvironment();
    lirn::prepareWebEngineProcesses();
    QApplication application(argc, argv);
    lirn::WebEngineProcessesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webengineprocesses.moc"
