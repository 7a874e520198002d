#pragma once

#include "canvas/page/WebCardContext.h"
#include "music/QueueDisplayItem.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace lirn {

class Theme;
class QueueRowsView;

/// The tab the expanded player's details show.
enum class ExpandedPlayerTab { linerNotes, upNext };
/// "Liner Notes" or "Up Next".
QString expandedPlayerTabRawValue(ExpandedPlayerTab tab);
/// The tab of a raw value; none for any other text.
std::optional<ExpandedPlayerTab> expandedPlayerTabFromRaw(const QString &raw);

/// The details popover's content: a tab switch (or a single heading) above either the liner
/// notes (the card's note and its connections, each playing the neighbour) or the entries
/// that follow the current one.
class ExpandedPlayerPanes : public QWidget {
    Q_OBJECT
public:
    enum class Header { tabSwitch, linerNotesHeading, upNextHeading };

    explicit ExpandedPlayerPanes(Theme *theme, QWidget *parent = nullptr);

    /// The header for these inputs.
    static Header headerFor(bool hasLinerNotes, bool upcomingEmpty);
    /// Whether the liner notes (rather than the queue) are shown.
    static bool showsLinerNotes(ExpandedPlayerTab tab, bool upcomingEmpty, bool hasContext,
                                bool hasLinerNotes);
    /// The up-next list's height: 54 a row, at most 430.
    static int upNextHeight(qsizetype entries);

    /// Rebuilds from the expanded player's state.
    void setState(const std::optional<WebCardContext> &context, ExpandedPlayerTab tab, bool hasLinerNotes,
                  const QList<QueueDisplayItem> &upcoming);

    Header header() const { return m_header; }
    bool isShowingLinerNotes() const { return m_showingNotes; }
    /// The connection rows shown, in order.
    QList<QWidget *> connectionRows() const { return m_connectionRows; }
    bool showsNotesCard() const { return m_notesCard != nullptr; }
    QueueRowsView *upNextRows() const { return m_upNext; }

    /// A tab of the switch was chosen.
    std::function<void(ExpandedPlayerTab)> onSelectTab;
    /// A connection row was pressed.
    std::function<void(const WebCardConnectionSummary &)> onPlayNeighbor;

private:
    void clear();

    Theme *m_theme;
    QVBoxLayout *m_column;
    Header m_header = Header::upNextHeading;
    bool m_showingNotes = false;
    QList<QWidget *> m_connectionRows;
    QWidget *m_notesCard = nullptr;
    QueueRowsView *m_upNext = nullptr;
};

} // namespace lirn
