#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace lirn {

class Defaults;

/// The listening values kept in the defaults, each as compact JSON text:
/// "listening.<board id>" {"heard", "last", "remaining"} (written by the bridge),
/// "views.<board id>" and "listenLater" (the page's own lists, arrays of objects).
/// Readers skip what they cannot read, so one bad value never blocks the rest.
class ListeningStore {
public:
    explicit ListeningStore(Defaults &defaults);

    static QString historyKey(const QUuid &boardID);
    static QString viewsKey(const QUuid &boardID);
    static QString listenLaterKey();

    /// The stored "listening." object of the board; empty when none or unreadable.
    QJsonObject history(const QUuid &boardID) const;
    /// Its "heard" list when that is an array of strings; empty otherwise.
    QStringList heard(const QUuid &boardID) const;
    void setHistory(const QUuid &boardID, const QJsonObject &history);

    /// The stored views of the board, without the entries that are not objects.
    QJsonArray views(const QUuid &boardID) const;
    /// The listen-later list, without the entries that are not objects.
    QJsonArray listenLater() const;
    /// Store a list only when it is an array of JSON objects that can be sent back as they are;
    /// false (and nothing stored) otherwise.
    bool setViews(const QUuid &boardID, const QJsonValue &views);
    bool setListenLater(const QJsonValue &later);

    /// Removes a deleted board's "listening." and "views." values ("listenLater" stays).
    void removeBoard(const QUuid &boardID);

    /// True for an array whose every element is an object of sendable JSON.
    static bool isStorableList(const QJsonValue &value);

private:
    QJsonArray objectList(const QString &key) const;
    bool storeList(const QString &key, const QJsonValue &value);

    Defaults *m_defaults;
};

} // namespace lirn
