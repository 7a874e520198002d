/*
 * Builds the input data for browse tests: board snapshots whose document is JSON text, and plain
 * item and evidence records. Cards made by musicCard() are gathered in an array and passed to
 * board(), which wraps them in a document and serialises it. The album and song builders start
 * from item() and add their one extra field.
 */
#pragma once

#include "browse/BrowseCollection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lirn::test {

/// A music card of a board document as the page writes it.
inline QJsonObject musicCard(const QString &kind, const QString &title, const QString &subtitle,
                             const QJsonObject &extra = {}) {
    QJsonObject data{{QStringLiteral("kind"), kind},
                     {QStringLiteral("title"), title},
                     {QStringLiteral("subtitle"), subtitle}};
    // The extra fields go in last, and insert() replaces an existing key. Passing {"subtitle":
    // "C"} with the subtitle "B" therefore gives a card with "C".
    for (auto it = extra.begin(); it != extra.end(); ++it)
        data.insert(it.key(), it.value());
    // The title doubles as the node id, so cards of one board need different titles to have
    // different ids.
    return QJsonObject{{QStringLiteral("id"), title},
                       {QStringLiteral("type"), QStringLiteral("music")},
                       {QStringLiteral("data"), data}};
}

// Each call draws a new UUID, so two boards of the same name are still distinct. The edge list is
// always empty.
inline BoardSnapshot board(const QString &name, const QJsonArray &nodes) {
    const QJsonObject document{{QStringLiteral("version"), QStringLiteral("reactflow-1")},
                               {QStringLiteral("nodes"), nodes},
                               {QStringLiteral("edges"), QJsonArray{}}};
    return BoardSnapshot{QUuid::createUuid(), name,
                         QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact))};
}

inline MusicItemSummary item(CanvasNodeKind kind, const QString &id, const QString &title,
                             const QString &subtitle) {
    MusicItemSummary summary;
    summary.id = id;
    summary.kind = kind;
    summary.title = title;
    summary.subtitle = subtitle;
    summary.accentHex = QStringLiteral("#112233");
    return summary;
}

// The artist is stored as the subtitle. Without a year, releaseYear is left empty.
inline MusicItemSummary album(const QString &id, const QString &title, const QString &artist,
                              std::optional<qint64> year = std::nullopt) {
    MusicItemSummary summary = item(CanvasNodeKind::album, id, title, artist);
    summary.releaseYear = year;
    return summary;
}

// The album title has no default, so a song without one needs an explicit std::nullopt.
inline MusicItemSummary song(const QString &id, const QString &title, const QString &artist,
                             const std::optional<QString> &albumTitle) {
    MusicItemSummary summary = item(CanvasNodeKind::song, id, title, artist);
    summary.albumTitle = albumTitle;
    return summary;
}

// Rows share one source address and title unless the caller passes another address, so a test
// about separate sources must give its own.
inline EvidenceDTO evidence(const QString &subject, const QString &influence, const QString &relation,
                            const QString &source = QStringLiteral("https://press.example/review"),
                            const std::optional<QString> &work = std::nullopt) {
    EvidenceDTO row;
    row.subjectArtist = subject;
    row.influencedArtist = influence;
    row.relationType = relation;
    row.sourceURL = source;
    row.artistWork = work;
    row.sourceTitle = QStringLiteral("Review");
    return row;
}

} // namespace lirn::test
