#pragma once

#include "store/CanvasBoard.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace lirn {

/// The cells of the boards home: the "New Board" tile first, then the boards newest first (the
/// reverse of the oldest-first list the window passes). Rows keep their identity by board id as
/// boards come and go. Each board's collage addresses are read from its document off the main
/// thread, only once its tile has been asked for them, and again whenever the document changes.
class BoardsHomeModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        boardIDRole = Qt::UserRole + 1,
        isNewBoardRole,
        cardCountTextRole,
        artURLsRole,
    };

    explicit BoardsHomeModel(QObject *parent = nullptr);
    ~BoardsHomeModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    /// The boards as the window holds them, oldest first.
    void setBoards(const QList<CanvasBoard> &boards);
    int boardCount() const { return int(m_entries.size()); }
    /// The board of a row; none for the "New Board" row and rows out of range.
    std::optional<CanvasBoard> boardAt(int row) const;
    /// The row of the board; -1 when it is not shown.
    int rowOf(const QUuid &boardID) const;
    /// The collage addresses of the row's board, starting their extraction when not yet asked.
    QStringList artURLs(int row);

    /// "1 card", otherwise the count and "cards".
    static QString cardCountText(qint64 count);

signals:
    /// A board's collage addresses arrived.
    void artURLsChanged(int row);

private:
    struct Entry {
        CanvasBoard board;
        QStringList artURLs;
        bool requested = false;
        quint64 extraction = 0;
    };
    void extract(Entry &entry);
    static bool sameText(const std::optional<QString> &a, const std::optional<QString> &b);

    QList<Entry> m_entries;
    quint64 m_nextExtraction = 0;
};

} // namespace lirn
