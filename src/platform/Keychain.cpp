#include "platform/Keychain.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QStringDecoder>
#include <qt6keychain/keychain.h>

#include <memory>

namespace lirn {

namespace {

// QtKeychain reports an unreachable Secret Service as a generic error; tell it apart, so the user
// learns that no keyring runs rather than that something failed.
bool secretServiceReachable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> registered =
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
    return registered.isValid() && registered.value();
}

KeychainError mapError(QKeychain::Error error) {
    switch (error) {
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return KeychainError::accessDenied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return KeychainError::noBackend;
    case QKeychain::CouldNotDeleteEntry:
        return KeychainError::writeFailed;
    default:
        return secretServiceReachable() ? KeychainError::otherError : KeychainError::noBackend;
    }
}

// Jobs are deleted later rather than by QtKeychain's auto-delete: the coroutine resumes inside
// the job's finished() emission and still reads the job afterwards.
struct JobDeleter {
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template <typename JobType>
std::unique_ptr<JobType, JobDeleter> makeJob(const QString &service, const QString &account) {
    std::unique_ptr<JobType, JobDeleter> job(new JobType(service));
    job->setAutoDelete(false);
    // Never store a secret in a plain file when no keyring answers.
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

QCoro::Task<void> run(QKeychain::Job *job) {
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

} // namespace

QCoro::Task<Result<std::optional<QString>, KeychainError>> Keychain::readPassword(QString service,
                                                                                  QString account) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(service, account);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::optional<QString>();
    if (job->error() != QKeychain::NoError)
        co_return mapError(job->error());
    // The item's own bytes, decoded strictly: a damaged item is no text at all, never one
    // of replacement characters that would pass for a key.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(job->binaryData());
    if (decoder.hasError())
        co_return std::optional<QString>();
    co_return std::optional<QString>(text);
}

QCoro::Task<Result<void, KeychainError>> Keychain::writePassword(QString service, QString account,
                                                                 QString password) {
    auto job = makeJob<QKeychain::WritePasswordJob>(service, account);
    job->setTextData(password);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) {
        const KeychainError error = mapError(job->error());
        co_return error == KeychainError::otherError ? KeychainError::writeFailed : error;
    }
    co_return Result<void, KeychainError>();
}

QCoro::Task<Result<void, KeychainError>> Keychain::deletePassword(QString service, QString account) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(service, account);
    co_await run(job.get());
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound)
        co_return Result<void, KeychainError>();
    co_return mapError(job->error());
}

QCoro::Task<Result<void, KeychainError>> Keychain::deleteAllPasswords(QString service) {
    // The keychain library can only address one account; the Secret Service finds every item
    // by the attribute under which the library files the service name.
    const QString secrets = QStringLiteral("org.freedesktop.secrets");
    if (!secretServiceReachable())
        co_return KeychainError::noBackend;
    static const QMetaType attributesType = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(attributesType);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage search = QDBusMessage::createMethodCall(secrets, QStringLiteral("/org/freedesktop/secrets"),
                                                         QStringLiteral("org.freedesktop.Secret.Service"),
                                                         QStringLiteral("SearchItems"));
    search << QVariant::fromValue(QMap<QString, QString>{{QStringLiteral("server"), service}});
    const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> found =
        co_await bus.asyncCall(search);
    if (found.isError())
        co_return KeychainError::otherError;
    for (const QDBusObjectPath &item : found.argumentAt<0>()) {
        QDBusMessage remove = QDBusMessage::createMethodCall(
            secrets, item.path(), QStringLiteral("org.freedesktop.Secret.Item"), QStringLiteral("Delete"));
        const QDBusPendingReply<QDBusObjectPath> removed = co_await bus.asyncCall(remove);
        if (removed.isError())
            co_return KeychainError::writeFailed;
        // A prompt would ask the user first; nothing is deleted behind a dialog here.
        if (removed.argumentAt<0>().path() != QLatin1String("/"))
            co_return KeychainError::accessDenied;
    }
    // Items of a locked collection cannot be deleted without unlocking it.
    if (!found.argumentAt<1>().isEmpty())
        co_return KeychainError::accessDenied;
    co_return Result<void, KeychainError>();
}

} // namespace lirn
