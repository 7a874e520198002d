#pragma once

#include "browse/BrowseArtist.h"
#include "browse/BrowseRecord.h"

#include <QHash>
#include <QStyledItemDelegate>

#include <functional>

namespace lirn {

class BrowseArtwork;
class MusicService;
class ScaledArtwork;
class Theme;

/// Draws one album tile: the cover with its rounded corners, the play badge while the pointer
/// is over it, the title, the artist and the portraits of the first two artists whose research
/// cites the album; on an artist's page the release year instead of the artist, and no
/// portraits. Pictures come from the browse artwork (none draws placeholders), scaled once to
/// the tile; a missing one is asked for while no load of it is under way and the view redraws
/// when it arrives.
class BrowseTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCaptionHeight = 48;
    static constexpr int kBadge = 34;
    static constexpr int kBadgeInset = 9;
    /// The space after each tile, to its right and below it.
    static constexpr int kGap = 24;

    BrowseTileDelegate(Theme *theme, BrowseArtwork *artwork, QObject *parent = nullptr);

    void setTileWidth(int width) { m_tileWidth = width; }
    int tileWidth() const { return m_tileWidth; }
    void setPeople(const QHash<QString, BrowseArtist> *people) { m_people = people; }
    /// Finds the portraits of artists without a picture of their own.
    void setMusic(MusicService *music) { m_music = music; }
    void setHoveredRow(int row) { m_hoveredRow = row; }
    int hoveredRow() const { return m_hoveredRow; }
    /// The tiles sit on an artist's page.
    void setArtistPage(bool artistPage) { m_artistPage = artistPage; }
    bool artistPage() const { return m_artistPage; }
    /// How visible the play badge of a row is (0 hides it); the view animates it.
    std::function<double(int row)> badgeOpacity;

    /// The distinct cited subject artists of the record, in plain text order (none on an
    /// artist's page).
    QStringList viaNames(const BrowseRecord &record) const;
    /// Where the play badge sits in a tile drawn in rect.
    static QRect badgeRect(const QRect &tile, int tileWidth);
    QRect portraitsRect(const QRect &tile, const BrowseRecord &record) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    /// Where a tile's two caption lines go, in which fonts, and what the second says.
    struct Caption {
        QRect titleRect;
        QRect secondRect;
        QFont titleFont;
        QFont secondFont;
        QString second;
    };
    Caption captionOf(const QRect &tile, const BrowseRecord &record, const QFont &font) const;

    Theme *m_theme;
    ScaledArtwork *m_pictures;
    MusicService *m_music = nullptr;
    const QHash<QString, BrowseArtist> *m_people = nullptr;
    int m_tileWidth = 180;
    int m_hoveredRow = -1;
    bool m_artistPage = false;
};

} // namespace lirn
