#pragma once

#include "music/QueueDisplayItem.h"

#include <QList>
#include <QWidget>

namespace lirn {

class Theme;

/// Rows of queue entries: a title over a subtitle, each line one line high. In the dock's
/// popover the current entry has the accent dot and an accent, semibold title; the expanded
/// player's up-next list shows neither.
class QueueRowsView : public QWidget {
    Q_OBJECT
public:
    QueueRowsView(Theme *theme, bool marksCurrent, QWidget *parent = nullptr);

    void setItems(const QList<QueueDisplayItem> &items);
    const QList<QueueDisplayItem> &items() const { return m_items; }
    /// One row's height.
    int rowHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Theme *m_theme;
    bool m_marksCurrent;
    QList<QueueDisplayItem> m_items;
};

} // namespace lirn
