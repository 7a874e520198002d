/*
 * Writes one secret, reads it back, deletes it and reads again, finishing each QtKeychain job
 * before the next starts.
 */
#include <qt6keychain/keychain.h>

#include <QtTest>

// Proves the throwaway keyring the keychain tests run in actually stores, returns and deletes
// secrets through the same library the application uses.
namespace {

const QString kService = QStringLiteral("Lirn keyring check");

// Auto-delete is off because the jobs live on the caller's stack and are still read after they
// finish. True only means the job ended within 10 seconds, so callers check error() as well.
template <typename JobType> bool run(JobType &job) {
    job.setAutoDelete(false);
    QSignalSpy finished(&job, &QKeychain::Job::finished);
    job.start();
    return finished.wait(10000);
}

} // namespace

class KeyringTest : public QObject {
    Q_OBJECT
private slots:
    void writeReadDelete() {
        // The process id keeps concurrent runs on one keyring from touching each other's entry.
        const QString account = QStringLiteral("account-%1").arg(QCoreApplication::applicationPid());
        const QString secret = QStringLiteral("s3cr3t ☃ with spaces");

        QKeychain::WritePasswordJob write(kService);
        // Without a keyring the write must fail instead of falling back to plain-text storage.
        write.setInsecureFallback(false);
        write.setKey(account);
        write.setTextData(secret);
        QVERIFY(run(write));
        QVERIFY2(write.error() == QKeychain::NoError, qPrintable(write.errorString()));

        QKeychain::ReadPasswordJob read(kService);
        read.setKey(account);
        QVERIFY(run(read));
        QVERIFY2(read.error() == QKeychain::NoError, qPrintable(read.errorString()));
        QCOMPARE(read.textData(), secret);

        QKeychain::DeletePasswordJob remove(kService);
        remove.setKey(account);
        QVERIFY(run(remove));
        QVERIFY2(remove.error() == QKeychain::NoError, qPrintable(remove.errorString()));

        QKeychain::ReadPasswordJob gone(kService);
        gone.setKey(account);
        QVERIFY(run(gone));
        // Only this error shows the entry is gone; any other could come from a broken keyring.
        QCOMPARE(gone.error(), QKeychain::EntryNotFound);
    }
};

QTEST_GUILESS_MAIN(KeyringTest)
#include "tst_keyring.moc"
