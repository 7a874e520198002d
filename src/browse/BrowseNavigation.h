#pragma once

#include "browse/BrowseCollection.h"
#include "browse/BrowseSection.h"
#include "core/NameKeys.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace lirn {

/// The browse screen's one navigation state: section, open artist page, open album page,
/// search text and the back history. Rows of the left column start a fresh path; moving from a
/// page to another artist pushes a visit; Back pops one. Main thread; the screen draws from it.
class BrowseNavigation {
public:
    /// One step of the back history.
    struct Visit {
        std::optional<BrowseRecord> album;
        std::optional<QString> artist;
        BrowseSection section = BrowseSection::discover;
        QString query;
    };

    BrowseSection filter = BrowseSection::discover;
    /// The name key of the open artist page.
    std::optional<QString> artist;
    /// The open album page.
    std::optional<BrowseRecord> selected;
    /// The album whose connections sheet is open.
    std::optional<BrowseRecord> connections;
    QString query;
    bool searching = false;
    QList<Visit> history;
    BrowseAlbums profileAlbums;
    /// The albums last shown per artist album key (catalog identifier, else name key).
    QHash<QString, BrowseAlbums> visitedAlbums;
    /// A new value starts the open artist's profile refresh.
    QUuid refreshID;

    /// The catalog identifier of the artist when it has one, else its name key.
    static QString albumKey(const BrowseCollection &collection, const QString &artistKey);

    /// Opens a section, optionally an artist page; restoring keeps the history.
    void show(BrowseSection section, const std::optional<QString> &artistKey, bool restoring,
              const BrowseCollection &collection, bool authorized);
    /// Closes the album page, else restores the last visit; nothing with an empty history.
    void goBack(const BrowseCollection &collection, bool authorized);
    /// Opens the artist page of a name (adding a bare artist the collection does not know),
    /// remembering where the user came from. An empty name key does nothing.
    void openArtist(const QString &name, const std::optional<BrowseRecord> &from,
                    BrowseCollection &collection, bool authorized);
    /// Opens an album page (none closes it).
    void openAlbum(const std::optional<BrowseRecord> &record);
    /// Escape: back when there is somewhere to go back to, else clears the search, else Discover.
    void escape(const BrowseCollection &collection, bool authorized);
    /// True for an empty search, else when the title, artist, a song or a cited subject
    /// artist contains it (ignoring case).
    bool recordMatchesQuery(const BrowseRecord &record) const;
    /// The groups the page shows now.
    QList<BrowseAlbumGroup> filteredGroups(const BrowseCollection &collection,
                                           const QList<BrowseAlbumGroup> &profileSections) const;
    /// The artists of the left column, filtered by the search text.
    QList<BrowseArtist> sidebarArtists(const BrowseCollection &collection) const;
};

} // namespace lirn
