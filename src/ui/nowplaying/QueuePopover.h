#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QScrollArea;

namespace lirn {

class MusicPlayback;
class Theme;
class QueueRowsView;

/// The dock's "Up Next" popover: the whole player queue, the current entry marked, under a
/// header with the playing context's label; "The queue is empty" when there is nothing.
/// Rows only display. Follows the queue while open.
class QueuePopover : public QFrame {
    Q_OBJECT
public:
    QueuePopover(MusicPlayback *playback, Theme *theme, QWidget *parent = nullptr);

    /// Shows the popover by anchor, inside anchor's window: below it where the window has room,
    /// else above it.
    void popUp(QWidget *anchor);
    QString contextLabelText() const;
    bool showsEmptyState() const;
    QueueRowsView *rows() const { return m_rows; }

signals:
    void dismissed();

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void applyColors();
    /// Puts the popover by its button, for the size it has now.
    void place();

    MusicPlayback *m_music;
    Theme *m_theme;
    QLabel *m_title;
    QLabel *m_context;
    QFrame *m_rule;
    QLabel *m_emptySymbol;
    QLabel *m_emptyText;
    QScrollArea *m_scroll;
    QueueRowsView *m_rows;
    QWidget *m_empty;
    QPointer<QWidget> m_anchor;
};

} // namespace lirn
