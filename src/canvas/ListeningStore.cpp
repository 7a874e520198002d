/*
 * Reads and writes listening history, saved views and the listen-later list as JSON text in the
 * defaults. Reads pass through parsedValue(), which turns a missing or broken value into
 * Undefined, and then through a filter that suits each kind. The two list setters share
 * storeList(), which checks the whole value before it replaces what is stored; setHistory() writes
 * without such a check.
 */
#include "canvas/ListeningStore.h"

#include "core/StateKeys.h"

#include "canvas/page/PageScriptEncoding.h"
#include "core/Defaults.h"
#include "core/Json.h"

#include <QJsonDocument>

namespace lirn {

namespace {

QJsonValue parsedValue(const Defaults &defaults, const QString &key) {
    const QVariant stored = defaults.value(key);
    // Only text is parsed; a value stored as another type, or not at all, counts as unreadable.
    if (stored.typeId() != QMetaType::QString && stored.typeId() != QMetaType::QByteArray)
        return QJsonValue::Undefined;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue::Undefined;
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return QJsonValue::Undefined;
}

} // namespace

ListeningStore::ListeningStore(Defaults &defaults) : m_defaults(&defaults) {}

QString ListeningStore::historyKey(const QUuid &boardID) {
    return statekeys::listening(boardID);
}

QString ListeningStore::viewsKey(const QUuid &boardID) {
    return statekeys::views(boardID);
}

QString ListeningStore::listenLaterKey() {
    return statekeys::listenLater();
}

QJsonObject ListeningStore::history(const QUuid &boardID) const {
    const QJsonValue value = parsedValue(*m_defaults, historyKey(boardID));
    // The history is taken whole or not at all: one part that cannot be sent makes the result
    // empty.
    if (!value.isObject() || !pagescript::isSendableJson(value))
        return {};
    return value.toObject();
}

QStringList ListeningStore::heard(const QUuid &boardID) const {
    const QJsonValue heard = history(boardID).value(QStringLiteral("heard"));
    if (!heard.isArray())
        return {};
    QStringList list;
    for (const QJsonValue &element : heard.toArray()) {
        // One element that is not a string discards the whole list, whereas objectList() drops
        // only the bad elements.
        if (!element.isString())
            return {};
        list.append(element.toString());
    }
    return list;
}

void ListeningStore::setHistory(const QUuid &boardID, const QJsonObject &history) {
    m_defaults->setValue(historyKey(boardID), QString::fromUtf8(compactJson(history)));
}

QJsonArray ListeningStore::objectList(const QString &key) const {
    const QJsonValue value = parsedValue(*m_defaults, key);
    QJsonArray list;
    if (!value.isArray())
        return list;
    for (const QJsonValue &element : value.toArray()) {
        // Filtered entry by entry, so [{"a":1}, 5] reads as [{"a":1}].
        if (element.isObject() && pagescript::isSendableJson(element))
            list.append(element);
    }
    return list;
}

QJsonArray ListeningStore::views(const QUuid &boardID) const {
    return objectList(viewsKey(boardID));
}

QJsonArray ListeningStore::listenLater() const {
    return objectList(listenLaterKey());
}

void ListeningStore::removeBoard(const QUuid &boardID) {
    m_defaults->remove(historyKey(boardID));
    m_defaults->remove(viewsKey(boardID));
}

bool ListeningStore::isStorableList(const QJsonValue &value) {
    if (!value.isArray() || !pagescript::isSendableJson(value))
        return false;
    const QJsonArray array = value.toArray();
    // all_of holds for an empty array, so this test does not turn away an empty list.
    return std::all_of(array.begin(), array.end(),
                       [](const QJsonValue &element) { return element.isObject(); });
}

bool ListeningStore::storeList(const QString &key, const QJsonValue &value) {
    // Checked before the write, so a refused value leaves the earlier list in place.
    if (!isStorableList(value))
        return false;
    m_defaults->setValue(key, QString::fromUtf8(compactJson(value.toArray())));
    return true;
}

bool ListeningStore::setViews(const QUuid &boardID, const QJsonValue &views) {
    return storeList(viewsKey(boardID), views);
}

bool ListeningStore::setListenLater(const QJsonValue &later) {
    return storeList(listenLaterKey(), later);
}

} // namespace lirn
