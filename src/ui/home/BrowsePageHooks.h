#pragma once

#include "browse/BrowseArtist.h"
#include "browse/BrowseRecord.h"
#include "knowledge/CreditLookupTarget.h"
#include "music/MusicItemSummary.h"
#include "store/CanvasBoard.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QMenu;

namespace lirn {

class BrowseArtwork;
class CitationDestination;
class MusicService;
class Theme;

/// What the browse pages draw with and play through. The screen hands the same value to
/// every page it makes; tests give their own instances.
struct BrowsePageServices {
    QPointer<MusicService> music;
    /// The appearance in force; every page needs one (its tiles, buttons and spinners move with
    /// the theme's motion).
    Theme *theme = nullptr;
    /// Covers and portraits; none draws placeholders.
    BrowseArtwork *artwork = nullptr;
    /// Resolves grounding-redirect links before they open; none opens them unchanged.
    CitationDestination *citations = nullptr;
    /// Opens a link that has passed the public-link rule; the system's browser by default.
    std::function<void(const QUrl &)> openURL;
    /// The boards, for the board menus and the boards row.
    QList<CanvasBoard> boards;
};

/// Where the browse pages report what the user asked for. Every board action ends in the
/// main window's new-board or add-to-board handler; unset hooks leave their controls inert.
struct BrowsePageHooks {
    /// A new board holding the item; with research on, its influences are researched there.
    std::function<void(const MusicItemSummary &, bool research)> onNewBoardWithItem;
    std::function<void(const MusicItemSummary &, const CanvasBoard &, bool research)> onAddItemToBoard;
    std::function<void(const CanvasBoard &)> onOpenBoard;
    /// The artist page of a name; the record is the album to come back to, if any.
    std::function<void(const QString &name, const std::optional<BrowseRecord> &from)> onOpenArtist;
    std::function<void(const BrowseRecord &)> onOpenAlbum;
    /// The connections sheet of a record.
    std::function<void(const BrowseRecord &)> onShowConnections;
    /// The credit explorer of a writer, publication or speaker.
    std::function<void(const CreditLookupTarget &)> onOpenCredit;
    /// Back (closes the album page or restores the last visit).
    std::function<void()> onBack;
    /// The album page found the catalog album of its record.
    std::function<void(const BrowseRecord &)> onAlbumItemFound;
};

/// Hands the item to the board hooks: to the given board, else to a new one.
void sendToBoard(const BrowsePageHooks &hooks, const MusicItemSummary &item,
                 const std::optional<CanvasBoard> &board, bool research);

/// The board entries of a browse menu for a word ("Album", "Artist", "Track"); action gets the
/// chosen board (none for a new one) and the research flag.
void addBoardEntries(QMenu &menu, const QString &word, const QList<CanvasBoard> &boards,
                     const std::function<void(const std::optional<CanvasBoard> &, bool research)> &action);
/// The board entries for an album record ("New Board with Album", …), the catalog album (else
/// one made from the record) going to the board hooks.
void addAlbumBoardEntries(QMenu &menu, const BrowseRecord &record, const BrowsePageServices &services,
                          const BrowsePageHooks &hooks);
/// The board entries for an artist ("New Board with Artist", …), the catalog artist (else one
/// made from it) going to the board hooks.
void addArtistBoardEntries(QMenu &menu, const BrowseArtist &artist, const BrowsePageServices &services,
                           const BrowsePageHooks &hooks);
/// The album of a record (the catalog album, else one made from the record) to the board hooks.
QCoro::Task<void> sendAlbumToBoard(BrowsePageHooks hooks, BrowseRecord record, QPointer<MusicService> music,
                                   std::optional<CanvasBoard> board, bool research);
/// The artist (the catalog artist, else one made from it) to the board hooks.
QCoro::Task<void> sendArtistToBoard(BrowsePageHooks hooks, BrowseArtist artist, QPointer<MusicService> music,
                                    std::optional<CanvasBoard> board, bool research);

/// Forgets which board card started the playback, so the next play is attributed to none.
void clearPlaybackOrigin(MusicService &music);
/// Plays the record's catalog album with no board card as its origin; without one, the music
/// service's error text says why.
QCoro::Task<void> playRecordAlbum(BrowseRecord record, QPointer<MusicService> music);

} // namespace lirn
