#pragma once

#include "browse/BrowseAlbumGroup.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace lirn {

class BrowseTileView;
class MusicService;
class Theme;

/// A titled row of album tiles that pages sideways: a header with the title and, when more
/// tiles exist than fit, previous and next buttons that move by a whole page.
class BrowseShelf : public QWidget {
    Q_OBJECT
public:
    BrowseShelf(const BrowseAlbumGroup &group, Theme *theme, MusicService *music, QWidget *parent = nullptr);

    BrowseTileView *tiles() const { return m_tiles; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }

private:
    void updateButtons();

    BrowseTileView *m_tiles;
    QLabel *m_title;
    QToolButton *m_previous;
    QToolButton *m_next;
    Theme *m_theme;
};

} // namespace lirn
