#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// The "data" objects of a board document's music cards (nodes whose "type" is exactly "music"
/// and whose "data" is an object), in document order. None when the text is not a JSON object
/// whose "nodes" is an array of objects only: one element of another kind spoils the document.
std::optional<QList<QJsonObject>> boardMusicCardData(const QString &documentJSON);

} // namespace lirn
