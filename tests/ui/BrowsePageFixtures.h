/*
 * Builds sample boards, tracks and evidence rows for browse page tests, and observes what a page
 * does with them. BoardCalls installs itself behind a page's board hooks and logs what they
 * receive, while the menu helpers read a QMenu's entries and find the action to trigger. The
 * builders fill fixed defaults, so a test spells out only the values it cares about.
 */
#pragma once

#include "browse/BrowseRecord.h"
#include "canvas/WaitUntil.h"
#include "music/TrackPreviewItem.h"
#include "store/CanvasBoard.h"
#include "store/EvidenceDTO.h"
#include "ui/home/BrowsePageHooks.h"

#include <QMenu>

#include <functional>

namespace lirn::test {

/// What the board hooks of a page received.
struct BoardCalls {
    struct Call {
        MusicItemSummary item;
        // Empty when the item was meant for a new board, which tells the two hooks apart in the
        // shared list.
        std::optional<CanvasBoard> board;
        bool research = false;
    };
    QList<Call> calls;

    // The hooks capture this object by address, so it must stay in place and outlive any call made
    // through them.
    void attach(BrowsePageHooks &hooks) {
        hooks.onNewBoardWithItem = [this](const MusicItemSummary &item, bool research) {
            calls.append({item, std::nullopt, research});
        };
        hooks.onAddItemToBoard = [this](const MusicItemSummary &item, const CanvasBoard &board,
                                        bool research) {
            calls.append({item, board, research});
        };
    }
};

inline CanvasBoard board(const QString &name, int minutesAgo) {
    CanvasBoard made(name, QString(), QStringLiteral("square.grid.2x2"));
    // Minutes become negative seconds: 5 gives -300, so a larger number means an older board.
    made.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    return made;
}

inline TrackPreviewItem track(const QString &id, std::optional<qint64> number, const QString &title,
                              const QString &artist = QStringLiteral("Nova Quartet"),
                              std::optional<double> seconds = 200) {
    return TrackPreviewItem{id, number, title, artist, seconds, std::nullopt};
}

inline EvidenceDTO evidence(const QString &subject, const QString &influence,
                            const std::optional<QString> &work) {
    EvidenceDTO row;
    row.subjectArtist = subject;
    row.influencedArtist = influence;
    row.artistWork = work;
    row.relationType = QStringLiteral("explicit_influence");
    row.context = QStringLiteral("Said in an interview.");
    row.sourceURL = QStringLiteral("https://news.example.org/interview");
    row.sourceTitle = QStringLiteral("An interview");
    row.sourceHost = QStringLiteral("news.example.org");
    return row;
}

/// The texts of a menu's entries, separators as "", submenus followed by their entries.
inline QStringList menuTexts(const QMenu &menu) {
    QStringList texts;
    // Descends one level only, unlike menuAction; a submenu "More" holding "B" gives "More", "
    // B".
    for (QAction *action : menu.actions()) {
        texts.append(action->text());
        if (QMenu *sub = action->menu())
            for (QAction *entry : sub->actions())
                texts.append(QStringLiteral("  ") + entry->text());
    }
    return texts;
}

/// The action of a menu (or one of its submenus) with that text.
inline QAction *menuAction(const QMenu &menu, const QString &text) {
    // Searches depth first and returns the first match, so a repeated text yields the earlier
    // entry. Texts are compared without the indent menuTexts adds.
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
        if (QMenu *sub = action->menu())
            if (QAction *found = menuAction(*sub, text))
                return found;
    }
    return nullptr;
}

} // namespace lirn::test
