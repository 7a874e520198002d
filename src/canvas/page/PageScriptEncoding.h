#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace lirn {

struct MusicItemSummary;

/// How the bridge writes the arguments of its page scripts.
namespace pagescript {

/// True when the value can be sent as JSON unchanged: every number finite, every text (keys
/// included) well-formed UTF-16.
bool isSendableJson(const QJsonValue &value);
/// Compact JSON text of an object or array; none when it is not sendable.
std::optional<QString> jsonValueText(const QJsonValue &value);
/// A text as a JSON string literal; none when it holds unpaired surrogates.
std::optional<QString> stringLiteral(const QString &text);
/// The shortest round-trip decimal, always with a point or an exponent; none when not finite.
std::optional<QString> number(double value);
/// The object that stands for an item in search results and track lists.
QJsonObject catalogItemDictionary(const MusicItemSummary &item);
/// The object that addMusicItem sends: artwork always present ("lirn-art://item/<id>" when
/// the item has none), no library or favourite flags.
QJsonObject addedItemDictionary(const MusicItemSummary &item);

} // namespace pagescript
} // namespace lirn
