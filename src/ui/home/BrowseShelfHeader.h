#pragma once

#include "ui/nowplaying/SymbolButton.h"

#include <QWidget>

class QLabel;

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
    SymbolButton *previousButton() const { return m_previous; }
    SymbolButton *nextButton() const { return m_next; }

private:
    void refresh();

    BrowseShelfScroller *m_scroller = nullptr;
    QLabel *m_title;
    SymbolButton *m_previous;
    SymbolButton *m_next;
};

} // namespace lirn
