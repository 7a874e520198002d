#pragma once

#include <QJsonValue>
#include <QString>

namespace lirn::applemusic {

/// The text of an id as the API sends it: a string as it stands, and a whole number (which the
/// API sometimes sends for catalog ids) as its decimal text; anything else reads as empty.
QString resourceIDText(const QJsonValue &value);

/// True for the id of a library resource: library songs, albums, playlists and artists carry
/// ids beginning "i.", "l.", "p." and "r."; catalog ids are numbers (or "pl." for playlists).
bool isLibraryResourceID(const QString &id);

} // namespace lirn::applemusic
