#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// The fields of one music card's "data" object that readers of whole boards use. A field of
/// another JSON type than the one given counts as missing.
struct BoardMusicCard {
    /// "isPlaceholder" is the Boolean true.
    bool isPlaceholder = false;
    std::optional<QString> kind;
    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::optional<QString> artworkURL;
    std::optional<QString> musicKitID;
    std::optional<QString> albumTitle;
    /// Any JSON number, as a double (integers beyond 2^53 rounded as QJsonValue rounds them).
    std::optional<double> releaseYear;
    std::optional<double> durationSeconds;

    /// The fields of a card's "data" object.
    static BoardMusicCard fromData(const QJsonObject &data);

    bool operator==(const BoardMusicCard &other) const = default;
};

/// The music cards of a board document, with the rules of boardMusicCardData() (none when the
/// text is not a JSON object whose "nodes" is an array of objects only). Reads a plain
/// document in one pass without building it as JSON values, which a build of every board's
/// albums needs; any document outside that plain form goes through QJsonDocument.
std::optional<QList<BoardMusicCard>> boardMusicCards(const QString &documentJSON);

} // namespace lirn

// Only texts and numbers, none pointing into the value itself: a list may move its elements as
// bytes.
Q_DECLARE_TYPEINFO(lirn::BoardMusicCard, Q_RELOCATABLE_TYPE);
