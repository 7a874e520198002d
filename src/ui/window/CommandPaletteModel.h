#pragma once

#include "ai/page/WebCanvasManifestItem.h"
#include "music/MusicItemSummary.h"

#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// The command palette's state and rules, apart from any widget: the board's cards matching the
/// query, the library and catalog results, one numbered list of rows over both (at most 6 board
/// rows, then at most 10 library rows), the selected row and its keys, and how new results keep
/// the selection on the same item.
class CommandPaletteModel {
public:
    static constexpr int boardRowLimit = 6;
    static constexpr int libraryRowLimit = 10;

    /// What a row stands for.
    struct Row {
        enum class Kind { card, item };
        Kind kind = Kind::card;
        /// For a card row.
        WebCanvasManifestItem card;
        /// For a library row.
        MusicItemSummary item;
    };

    /// The status line under the rows.
    enum class Status { none, searchFailed, noMatches };

    void setManifest(const QList<WebCanvasManifestItem> &manifest) { m_manifest = manifest; }
    const QList<WebCanvasManifestItem> &manifest() const { return m_manifest; }
    const QString &query() const { return m_query; }
    int index() const { return m_index; }
    bool searching() const { return m_searching; }
    bool failed() const { return m_failed; }
    const QList<MusicItemSummary> &quickResults() const { return m_quickResults; }

    /// A new query (or a retry of the current one): the selection goes to row 0, the library
    /// results are emptied and the failure cleared. Gives the trimmed text to search when a
    /// search should run (music searchable and at least 2 characters), none otherwise.
    std::optional<QString> beginSearch(const QString &query, bool canSearchMusic);
    /// The local matches that arrive before the catalog answers.
    void setPreliminaryResults(const QList<MusicItemSummary> &items) { m_quickResults = items; }
    void setFailed() { m_failed = true; }
    /// The search's final list: a selected library row moves to the same item among the first
    /// 10 new entries (same id, or same kind, title and subtitle), else to the first library row.
    void finishSearch(const QList<MusicItemSummary> &items);

    /// The cards whose title or subtitle contains the trimmed query, ignoring case, in manifest
    /// order; with an empty query the first 6 cards.
    QList<WebCanvasManifestItem> boardMatches() const;
    /// Board rows, library rows and their sum.
    int boardRowCount() const;
    int libraryRowCount() const;
    int rowCount() const { return boardRowCount() + libraryRowCount(); }
    /// Every row in order.
    QList<Row> rows() const;
    std::optional<Row> row(int number) const;
    std::optional<Row> selectedRow() const { return row(m_index); }

    /// Down and up arrows: no wrap-around; with no rows the selection stays at 0.
    void moveDown();
    void moveUp();
    void select(int number) { m_index = number; }

    /// Whether the library section shows (searchable, results, a non-blank query).
    bool showsLibrarySection(bool canSearchMusic) const;
    Status status() const;

    /// "Track · Artist": the kind label and the subtitle, each left out when empty or equal to the title.
    static QString detailLine(const MusicItemSummary &item);
    /// Some card of the board is this catalog item.
    bool isOnBoard(const MusicItemSummary &item) const;

private:
    QList<WebCanvasManifestItem> m_manifest;
    QString m_query;
    QList<MusicItemSummary> m_quickResults;
    int m_index = 0;
    bool m_searching = false;
    bool m_failed = false;
};

} // namespace lirn
