#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace lirn {

class BrowseShelfScroller;
class Theme;

/// The title row of a shelf: the title and, while more columns exist than fit, previous and
/// next buttons that turn the shelf's pages, each disabled at the end it faces.
class BrowseShelfHeader : public QWidget {
    Q_OBJECT
public:
    BrowseShelfHeader(const QString &title, Theme *theme, QWidget *parent = nullptr);

    /// The shelf whose pages the buttons turn (set once, when the shelf exists).
    void follow(BrowseShelfScroller *scroller);

    QLabel *title() const { return m_title; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }

private:
    void refresh();

    BrowseShelfScroller *m_scroller = nullptr;
    QLabel *m_title;
    QToolButton *m_previous;
    QToolButton *m_next;
};

} // namespace lirn
