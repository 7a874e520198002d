/*
 * Turns a board document into typed music cards by one of two routes. The plain reader is tried
 * first on texts within the size limit; if it declines, the document is parsed as JSON and each
 * data object is converted by fromData(). Both routes must give equal cards for the same text,
 * since callers cannot tell which one ran.
 */
#include "store/BoardMusicCard.h"

#include "store/BoardDocument.h"
#include "store/PlainBoardReader.h"

#include <QJsonValue>

namespace lirn {

namespace {

// A missing key reads as undefined and so gives none, while an empty string counts as present.
std::optional<QString> stringField(const QJsonObject &object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A number written as text, such as "1999", gives none; it is not converted.
std::optional<double> numberField(const QJsonObject &object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

} // namespace

BoardMusicCard BoardMusicCard::fromData(const QJsonObject &data) {
    BoardMusicCard card;
    // Only the JSON value true matches; 1, "true" or a missing key leave the card a normal one.
    card.isPlaceholder = data.value(QLatin1StringView("isPlaceholder")) == QJsonValue(true);
    card.kind = stringField(data, QLatin1StringView("kind"));
    card.title = stringField(data, QLatin1StringView("title"));
    card.subtitle = stringField(data, QLatin1StringView("subtitle"));
    card.artworkURL = stringField(data, QLatin1StringView("artworkUrl"));
    card.musicKitID = stringField(data, QLatin1StringView("musicKitId"));
    card.albumTitle = stringField(data, QLatin1StringView("albumTitle"));
    card.releaseYear = numberField(data, QLatin1StringView("releaseYear"));
    card.durationSeconds = numberField(data, QLatin1StringView("durationSeconds"));
    return card;
}

std::optional<QList<BoardMusicCard>> boardMusicCards(const QString &documentJSON) {
    // Far beyond any board; QJsonDocument has its own limits there.
    constexpr qsizetype kPlainLimit = qsizetype(1) << 26;
    if (documentJSON.size() <= kPlainLimit) {
        std::optional<QList<BoardMusicCard>> cards;
        // When read() returns true its answer is final, even if cards holds none; false sends the
        // text on to the JSON route.
        if (PlainBoardReader(documentJSON).read(cards))
            return cards;
    }
    const std::optional<QList<QJsonObject>> data = boardMusicCardData(documentJSON);
    if (!data)
        return std::nullopt;
    QList<BoardMusicCard> cards;
    cards.reserve(data->size());
    for (const QJsonObject &object : *data)
        cards.append(BoardMusicCard::fromData(object));
    return cards;
}

} // namespace lirn
