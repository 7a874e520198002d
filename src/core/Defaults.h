#pragma once

#include "core/DefaultsProblem.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;
class QTimer;

namespace lirn {

/// The user defaults: one INI file of dotted keys ("lirn.appearance", "setup.complete",
/// "draft.<board id>"). Created once by the application and handed down; there is no shared
/// instance. Keys are stored exactly as given: "." has no meaning, and the characters QSettings
/// would read as a group separator ("/" and "\") are escaped, so no key can reach another
/// key's group. Values of any QVariant type QSettings can store round-trip (QByteArray data,
/// QStringList, numbers, bools; numbers and bools come back as text-backed QVariants, so read
/// them with the typed getters or QVariant's conversions).
class Defaults : public QObject {
    Q_OBJECT
public:
    /// "<XDG config home>/Lirn/Lirn.conf", looked up at the time of the call.
    static QString standardPath();

    /// Opens the defaults file at filePath (created on the first write).
    explicit Defaults(const QString &filePath, QObject *parent = nullptr);
    /// Opens the defaults file at standardPath().
    explicit Defaults(QObject *parent = nullptr);
    ~Defaults() override;

    QString filePath() const;

    /// What was wrong with the file when it was opened; none when it read whole and can be
    /// written. A damaged file is copied aside at once, since the next write keeps only what
    /// could be read of it; until a copy is kept, changes wait and the file is left as it is.
    std::optional<DefaultsProblem> problem() const { return m_problem; }
    /// The problem's particulars for the user: the file, and where a damaged one was kept.
    QString problemDetail() const { return m_problemDetail; }

    bool contains(const QString &key) const;
    /// The stored value, or fallback when the key has none (an invalid key never has one).
    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    QString string(const QString &key, const QString &fallback = {}) const;
    /// fallback also when the stored value does not read as a bool.
    bool boolean(const QString &key, bool fallback = false) const;
    /// fallback also when the stored value does not read as a number.
    double number(const QString &key, double fallback = 0.0) const;
    /// fallback also when the stored value does not read as an integer.
    qint64 integer(const QString &key, qint64 fallback = 0) const;
    QByteArray data(const QString &key) const;
    QStringList stringList(const QString &key) const;

    /// Stores the value and emits changed(key). An empty key is refused (returns false).
    bool setValue(const QString &key, const QVariant &value);
    /// Removes the key (if present) and emits changed(key) when it was there.
    void remove(const QString &key);
    /// Every stored key, as given to setValue().
    QStringList allKeys() const;
    /// The stored keys that begin with prefix (e.g. "draft.").
    QStringList keysWithPrefix(const QString &prefix) const;

    /// Writes pending changes to the file; false when the file could not be written. Changes
    /// that could not be written are kept and tried again on their own until they are.
    bool sync();
    /// Removes the copies of damaged files kept beside this one (they hold the user's settings
    /// as they were); false when one could not be removed.
    bool removeKeptCopies();
    /// The particulars of a failed write for the user.
    QString writeFailureDetail() const;
    /// True while changes wait for the file to be writable again.
    bool isWriteFailing() const { return m_writeFailing; }

signals:
    /// A key was set or removed through this object.
    void changed(const QString &key);
    /// Changes could not be written (a full disk, a folder made read-only); they are kept.
    /// Not for a file already found unwritable when it was opened.
    void writeFailed();
    /// What could not be written is written now.
    void writeRecovered();

private:
    void checkFile();
    /// Copies the file as it is on disk beside it, once per content; the copy's path, or none.
    std::optional<QString> keepDamagedCopy() const;
    /// Keeps the copy a damaged file is owed, then writes what could be read and the held changes
    /// over it; false while no copy can be kept.
    bool keepOwedCopy();
    /// Writes the file anew with what could be read of it, and reads it again.
    void rewriteReadable();
    /// Writes the changes soon after they are made, so a failed write is known.
    void scheduleWrite();
    void writeNow();

    std::unique_ptr<QSettings> m_settings;
    std::optional<DefaultsProblem> m_problem;
    QString m_problemDetail;
    QTimer *m_writeTimer = nullptr;
    bool m_writeFailing = false;
    /// True while a damaged file has no copy kept: changes are held in m_held (by stored key, none
    /// for a removal) instead of the file, so no write replaces what could not be read.
    bool m_copyOwed = false;
    QHash<QString, std::optional<QVariant>> m_held;
};

} // namespace lirn
