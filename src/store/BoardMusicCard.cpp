#include "store/BoardMusicCard.h"

#include "core/JsonTreeView.h"
#include "core/JsonView.h"
#include "store/BoardDocument.h"

#include <QByteArray>

#include <array>
#include <utility>

namespace lirn {

namespace {

const std::array<QLatin1StringView, 9> kFieldKeys{
    QLatin1StringView("kind"),         QLatin1StringView("title"),
    QLatin1StringView("subtitle"),     QLatin1StringView("artworkUrl"),
    QLatin1StringView("musicKitId"),   QLatin1StringView("albumTitle"),
    QLatin1StringView("releaseYear"),  QLatin1StringView("durationSeconds"),
    QLatin1StringView("isPlaceholder")};

template <typename View> std::optional<QString> stringField(const View &value) {
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

template <typename View> std::optional<double> numberField(const View &value) {
    if (!value.isNumber())
        return std::nullopt;
    return value.toDouble(0);
}

// The card from the values of kFieldKeys, read from a text or from a tree alike.
template <typename View> BoardMusicCard cardFrom(const std::array<View, 9> &fields) {
    BoardMusicCard card;
    card.kind = stringField(fields[0]);
    card.title = stringField(fields[1]);
    card.subtitle = stringField(fields[2]);
    card.artworkURL = stringField(fields[3]);
    card.musicKitID = stringField(fields[4]);
    card.albumTitle = stringField(fields[5]);
    card.releaseYear = numberField(fields[6]);
    card.durationSeconds = numberField(fields[7]);
    card.isPlaceholder = fields[8].isTrue();
    return card;
}

// Reads the cards from a text checked to read as QJsonDocument reads it. False when a key read
// names two members, where QJsonDocument might keep another of them; else `cards` holds the
// verdict of boardMusicCardData().
bool readCards(const JsonView &root, std::optional<QList<BoardMusicCard>> &cards) {
    const std::optional<std::array<JsonView, 1>> top = root.distinctMembers<1>({QLatin1StringView("nodes")});
    if (!top)
        return false;
    const JsonView &nodes = (*top)[0];
    QList<BoardMusicCard> found;
    bool distinct = true;
    const bool onlyObjects = nodes.isArray() && nodes.allElements([&](const JsonView &node) {
        if (!node.isObject())
            return false;
        const std::optional<std::array<JsonView, 2>> fields =
            node.distinctMembers<2>({QLatin1StringView("type"), QLatin1StringView("data")});
        if (!fields)
            return distinct = false;
        const auto &[type, data] = *fields;
        if (!type.equals(QLatin1StringView("music")) || !data.isObject())
            return true;
        const std::optional<std::array<JsonView, 9>> values = data.distinctMembers(kFieldKeys);
        if (!values)
            return distinct = false;
        found.append(cardFrom(*values));
        return true;
    });
    if (!distinct)
        return false;
    if (onlyObjects)
        cards = std::move(found);
    return true;
}

} // namespace

BoardMusicCard BoardMusicCard::fromData(const QJsonObject &data) {
    return cardFrom(JsonTreeView(QJsonValue(data)).members(kFieldKeys));
}

std::optional<QList<BoardMusicCard>> boardMusicCards(const QString &documentJSON) {
    // Far beyond any board; QJsonDocument has its own limits there.
    constexpr qsizetype kPlainLimit = qsizetype(1) << 26;
    if (documentJSON.size() <= kPlainLimit) {
        // The bytes boardMusicCardData() hands to QJsonDocument (a lone surrogate already
        // replaced there).
        const QByteArray text = documentJSON.toUtf8();
        if (const std::optional<JsonView::Document> document =
                JsonView::Document::parse(text, JsonView::Check::sameAsQt)) {
            std::optional<QList<BoardMusicCard>> cards;
            if (readCards(document->root(), cards))
                return cards;
        }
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
