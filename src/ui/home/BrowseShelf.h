#pragma once

#include "browse/BrowseAlbumGroup.h"

#include <QWidget>

namespace lirn {

class BrowseArtwork;
class BrowseShelfHeader;
class BrowseTileView;
class MusicService;
class SymbolButton;
class Theme;

/// A titled row of album tiles that pages sideways: a header with the title and, when more
/// tiles exist than fit, previous and next buttons that turn a whole page.
class BrowseShelf : public QWidget {
    Q_OBJECT
public:
    BrowseShelf(const BrowseAlbumGroup &group, Theme *theme, MusicService *music, BrowseArtwork *artwork,
                QWidget *parent = nullptr);

    BrowseTileView *tiles() const { return m_tiles; }
    BrowseShelfHeader *header() const { return m_header; }
    SymbolButton *previousButton() const;
    SymbolButton *nextButton() const;

private:
    BrowseShelfHeader *m_header;
    BrowseTileView *m_tiles;
};

} // namespace lirn
