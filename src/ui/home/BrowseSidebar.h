#pragma once

#include "browse/BrowseArtist.h"
#include "browse/BrowseSection.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;

namespace lirn {

class BrowseArtistModel;
class BrowseArtistRowDelegate;
class MusicService;
class Theme;

/// The browse screen's left column: the search field, one row per section, the "Artists"
/// heading and the list of artists. It holds no state of its own: the screen sets what it
/// shows and hears every choice through the callbacks.
class BrowseSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 190;

    BrowseSidebar(Theme *theme, MusicService *music, QWidget *parent = nullptr);

    /// What the column shows: the search text, the current section (none while an artist page
    /// is open), the artists and the open artist's key.
    void show(const QString &query, std::optional<BrowseSection> current, const QList<BrowseArtist> &artists,
              const std::optional<QString> &artistKey);
    void focusSearch();
    void clearSearchFocus();

    QLineEdit *searchField() const { return m_search; }
    QPushButton *sectionButton(BrowseSection section) const { return m_sections.value(section); }
    QListView *artistList() const { return m_artists; }
    BrowseArtistModel *artistModel() const { return m_model; }
    /// The context menu of an artist row as it would open.
    QMenu *makeArtistMenu(int row, QWidget *parent);

    std::function<void(const QString &)> onQueryEdited;
    std::function<void()> onSubmit;
    std::function<void(BrowseSection)> onSection;
    std::function<void(const BrowseArtist &)> onArtist;
    /// Adds the board entries of an artist to a menu.
    std::function<void(QMenu *, const BrowseArtist &)> onArtistBoardMenu;
    /// Warms the artist's albums while its row exists.
    std::function<void(const BrowseArtist &)> onArtistShown;

private:
    /// Restyles the section rows, the search icon and the heading for the section and appearance.
    void paintSections();

    Theme *m_theme;
    QLineEdit *m_search;
    QAction *m_searchIcon;
    QLabel *m_heading;
    QHash<BrowseSection, QPushButton *> m_sections;
    std::optional<BrowseSection> m_current;
    std::optional<bool> m_paintedDark;
    QListView *m_artists;
    BrowseArtistModel *m_model;
    BrowseArtistRowDelegate *m_delegate;
};

} // namespace lirn
