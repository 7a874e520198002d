#include "core/Defaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QTimer>

namespace lirn {

namespace {

// QSettings reads "/" and "\" in a key as group separators. Escaping them (and the escape
// character itself) keeps every key a plain top-level key, whatever text it holds.
QString encodeKey(const QString &key) {
    QString out;
    out.reserve(key.size());
    for (QChar c : key) {
        if (c == QLatin1Char('%'))
            out += QStringLiteral("%25");
        else if (c == QLatin1Char('/'))
            out += QStringLiteral("%2F");
        else if (c == QLatin1Char('\\'))
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

QString decodeKey(const QString &stored) {
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored[i] == QLatin1Char('%') && i + 2 < stored.size()) {
            const QStringView code = QStringView(stored).mid(i + 1, 2);
            if (code == QLatin1String("25")) {
                out += QLatin1Char('%');
                i += 2;
                continue;
            }
            if (code == QLatin1String("2F")) {
                out += QLatin1Char('/');
                i += 2;
                continue;
            }
            if (code == QLatin1String("5C")) {
                out += QLatin1Char('\\');
                i += 2;
                continue;
            }
        }
        out += stored[i];
    }
    return out;
}

// How long failed writes wait before they are tried again.
constexpr int kWriteRetryMs = 5000;

// Whether the file can be replaced the way QSettings writes it: a new file beside it, renamed
// over it. A writable file in a read-only folder cannot.
bool canReplace(const QString &path) {
    QTemporaryFile probe(QFileInfo(path).absolutePath() + QStringLiteral("/.lirn-write-check-XXXXXX"));
    return probe.open();
}

// True also for a file that is not there (nothing to lose).
bool isUtf8File(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(file.readAll());
    Q_UNUSED(text);
    return !decoder.hasError();
}

} // namespace

QString Defaults::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Lirn/Lirn.conf");
}

Defaults::Defaults(const QString &filePath, QObject *parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat)),
      m_writeTimer(new QTimer(this)) {
    m_writeTimer->setSingleShot(true);
    connect(m_writeTimer, &QTimer::timeout, this, &Defaults::writeNow);
    checkFile();
}

Defaults::Defaults(QObject *parent) : Defaults(standardPath(), parent) {}

Defaults::~Defaults() {
    // QSettings writes on its way out only what it has not tried to write yet; held changes are
    // not in it.
    if (m_writeFailing || !m_held.isEmpty())
        sync();
}

QString Defaults::filePath() const {
    return m_settings->fileName();
}

void Defaults::checkFile() {
    const QString path = QDir::toNativeSeparators(m_settings->fileName());
    // QSettings has read the file (or found none) on being made; its status tells how it went.
    if (m_settings->status() == QSettings::AccessError) {
        m_problem = DefaultsProblem::unreadable;
        m_problemDetail =
            QStringLiteral("%1 cannot be read. Lirn starts with its default settings and leaves "
                           "the file as it is; settings changed now are not kept.")
                .arg(path);
        return;
    }
    // Bytes that are not UTF-8 read as replacement characters without an error, and would be
    // written back so: damage as much as a line QSettings cannot read.
    if (m_settings->status() == QSettings::FormatError || !isUtf8File(m_settings->fileName())) {
        m_problem = DefaultsProblem::damaged;
        if (!keepOwedCopy()) {
            // Until a copy is kept, a write would put only what could be read in place of the
            // file, so changes wait beside it.
            m_copyOwed = true;
            m_problemDetail =
                QStringLiteral("Lirn uses the settings it could read. A copy of %1 as it was could "
                               "not be kept, so the file is left as it is and settings changed now "
                               "are saved only once a copy is kept.")
                    .arg(path);
        }
        return;
    }
    if (!m_settings->isWritable() || !canReplace(m_settings->fileName())) {
        m_problem = DefaultsProblem::notWritable;
        m_problemDetail =
            QStringLiteral("%1 cannot be written: settings, open tabs and saved views changed now "
                           "are lost when Lirn quits.")
                .arg(path);
    }
}

bool Defaults::keepOwedCopy() {
    const std::optional<QString> kept = keepDamagedCopy();
    if (!kept)
        return false;
    m_copyOwed = false;
    m_problemDetail =
        QStringLiteral("Lirn uses the settings it could read. The file as it was is kept as %1.")
            .arg(QDir::toNativeSeparators(*kept));
    rewriteReadable();
    for (auto held = m_held.cbegin(); held != m_held.cend(); ++held) {
        if (held.value())
            m_settings->setValue(held.key(), *held.value());
        else
            m_settings->remove(held.key());
    }
    m_held.clear();
    return true;
}

void Defaults::rewriteReadable() {
    // QSettings keeps a read's error for good, which would make every later sync() look failed;
    // once the file holds only what was read, a fresh reader finds it whole.
    const QString path = m_settings->fileName();
    for (const QString &key : m_settings->allKeys())
        m_settings->setValue(key, m_settings->value(key));
    m_settings->sync();
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

std::optional<QString> Defaults::keepDamagedCopy() const {
    QFile file(m_settings->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Named by its content: opening the same damaged file again keeps no second copy, and a
    // copy of other damage is never written over.
    const QString kept =
        m_settings->fileName() + QStringLiteral(".damaged-") +
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(12));
    if (QFileInfo::exists(kept))
        return kept;
    QSaveFile out(kept);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return std::nullopt;
    return kept;
}

bool Defaults::contains(const QString &key) const {
    if (key.isEmpty())
        return false;
    const QString stored = encodeKey(key);
    if (const auto held = m_held.constFind(stored); held != m_held.cend())
        return held->has_value();
    return m_settings->contains(stored);
}

QVariant Defaults::value(const QString &key, const QVariant &fallback) const {
    if (key.isEmpty())
        return fallback;
    const QString stored = encodeKey(key);
    if (const auto held = m_held.constFind(stored); held != m_held.cend())
        return held->value_or(fallback);
    return m_settings->value(stored, fallback);
}

QString Defaults::string(const QString &key, const QString &fallback) const {
    const QVariant stored = value(key);
    if (!stored.isValid() || !stored.canConvert<QString>())
        return fallback;
    return stored.toString();
}

bool Defaults::boolean(const QString &key, bool fallback) const {
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    const QString text = stored.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

double Defaults::number(const QString &key, double fallback) const {
    const QVariant stored = value(key);
    if (!stored.isValid())
        return fallback;
    bool ok = false;
    const double result = stored.toDouble(&ok);
    return ok ? result : fallback;
}

qint64 Defaults::integer(const QString &key, qint64 fallback) const {
    const QVariant stored = value(key);
    if (!stored.isValid())
        return fallback;
    bool ok = false;
    const qint64 result = stored.toLongLong(&ok);
    return ok ? result : fallback;
}

QByteArray Defaults::data(const QString &key) const {
    return value(key).toByteArray();
}

QStringList Defaults::stringList(const QString &key) const {
    const QVariant stored = value(key);
    if (!stored.isValid())
        return {};
    // A one-element list is written as a plain string by the INI format.
    if (stored.typeId() == QMetaType::QString)
        return {stored.toString()};
    return stored.toStringList();
}

bool Defaults::setValue(const QString &key, const QVariant &value) {
    if (key.isEmpty())
        return false;
    if (m_copyOwed)
        m_held.insert(encodeKey(key), value);
    else
        m_settings->setValue(encodeKey(key), value);
    scheduleWrite();
    emit changed(key);
    return true;
}

void Defaults::remove(const QString &key) {
    if (!contains(key))
        return;
    if (m_copyOwed)
        m_held.insert(encodeKey(key), std::nullopt);
    else
        m_settings->remove(encodeKey(key));
    scheduleWrite();
    emit changed(key);
}

QStringList Defaults::allKeys() const {
    QStringList stored = m_settings->allKeys();
    for (auto held = m_held.cbegin(); held != m_held.cend(); ++held) {
        if (!held.value())
            stored.removeOne(held.key());
        else if (!stored.contains(held.key()))
            stored << held.key();
    }
    QStringList keys;
    for (const QString &one : stored)
        keys << decodeKey(one);
    return keys;
}

QStringList Defaults::keysWithPrefix(const QString &prefix) const {
    QStringList keys;
    for (const QString &key : allKeys()) {
        if (key.startsWith(prefix))
            keys << key;
    }
    return keys;
}

bool Defaults::sync() {
    if (m_copyOwed && !keepOwedCopy())
        return false;
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return true;
    // A file that could not be read is never written (it would lose what it holds).
    if (m_problem == DefaultsProblem::unreadable)
        return false;
    // QSettings keeps its first error for good. A fresh one on the same file tells the next
    // try apart; the changes not written are held with the file, so the fresh one has them.
    auto fresh = std::make_unique<QSettings>(m_settings->fileName(), QSettings::IniFormat);
    m_settings = std::move(fresh);
    return false;
}

bool Defaults::removeKeptCopies() {
    const QFileInfo file(m_settings->fileName());
    const QDir folder = file.dir();
    bool removed = true;
    for (const QString &name :
         folder.entryList({file.fileName() + QStringLiteral(".damaged-*")}, QDir::Files))
        removed = QFile::remove(folder.filePath(name)) && removed;
    return removed;
}

QString Defaults::writeFailureDetail() const {
    return QStringLiteral("%1 could not be written. Lirn keeps the changes and saves them as soon as it can.")
        .arg(QDir::toNativeSeparators(m_settings->fileName()));
}

void Defaults::scheduleWrite() {
    if (!m_writeFailing && !m_writeTimer->isActive())
        m_writeTimer->start(0);
}

void Defaults::writeNow() {
    if (sync()) {
        if (std::exchange(m_writeFailing, false))
            emit writeRecovered();
        return;
    }
    if (m_problem == DefaultsProblem::unreadable)
        return;
    m_writeTimer->start(kWriteRetryMs);
    // A file found unwritable at start, or waiting for its copy, was said then; the first failure
    // after it is no news.
    if (!std::exchange(m_writeFailing, true) && m_problem != DefaultsProblem::notWritable && !m_copyOwed)
        emit writeFailed();
}

} // namespace lirn
