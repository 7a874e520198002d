/*
 * Lists the evidence of one album record as connection rows in a scrolling sheet. The rows get a
 * changed copy of the page hooks, in which opening an artist or a credit first asks for the panel
 * to close and then calls the original hook. The panel does not hide or delete itself: the close
 * button, Escape and those links all end in requestClose(), which leaves the closing to onClose.
 * The owner therefore has to set onClose after construction.
 */
#include "ui/home/BrowseConnectionsPanel.h"

#include "ui/home/BrowseConnectionRow.h"
#include "ui/home/BrowsePageStyle.h"
#include "ui/nowplaying/SymbolButton.h"
#include "ui/window/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace lirn {

BrowseConnectionsPanel::BrowseConnectionsPanel(const BrowseRecord &record,
                                               const QHash<QString, BrowseArtist> &artists,
                                               const BrowsePageServices &services,
                                               const BrowsePageHooks &hooks, QWidget *parent)
    : QFrame(parent) {
    using namespace BrowsePageStyle;
    Theme *theme = services.theme;
    setMinimumSize(660, 520);
    QVBoxLayout *column = sheetColumn(this, theme);
    auto *closeButton =
        new SymbolButton(theme, QStringLiteral("xmark"), PaletteColor::textPrimary, 13, QSize(32, 32), this);
    closeButton->setAccessibleName(QStringLiteral("Close connections"));
    closeButton->setObjectName(QStringLiteral("closeConnections"));
    connect(closeButton, &QAbstractButton::clicked, this, &BrowseConnectionsPanel::requestClose);
    addSheetHeader(
        column, {28, 20, 16, 4},
        {label(QStringLiteral("Connections"), 23, QFont::DemiBold, PaletteColor::textPrimary, theme, this),
         label(record.title + QStringLiteral(" · ") + record.artist, 13, QFont::Normal,
               PaletteColor::textSecondary, theme, this)},
        closeButton, theme, this);

    // Every way out of a row closes the panel first; a credit opens a moment later, once the
    // sheet has gone.
    QPointer<BrowseConnectionsPanel> self(this);
    // Just the artist and credit hooks are replaced; the others reach the rows unchanged.
    BrowsePageHooks rowHooks = hooks;
    rowHooks.onOpenArtist = [self, open = hooks.onOpenArtist](const QString &name,
                                                              const std::optional<BrowseRecord> &from) {
        // Closing may destroy the panel, so it is held through a guarded pointer and the original
        // hook is captured apart from it.
        if (self)
            self->requestClose();
        if (open)
            open(name, from);
    };
    rowHooks.onOpenCredit = [self, open = hooks.onOpenCredit](const CreditLookupTarget &target) {
        if (self)
            self->requestClose();
        // The application is the timer's context, not the panel, because the panel may be gone
        // before the delay ends and the credit would then never open.
        QTimer::singleShot(kCreditDelayMs, qApp, [open, target] {
            if (open)
                open(target);
        });
    };

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    if (theme)
        theme->styleScrollBar(scroll, PaletteColor::panelBackground);
    auto *content = new QWidget(scroll);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(28, 24, 28, 24);
    rows->setSpacing(24);
    // Lines go between rows, not around them: three sources give three rows and two lines, and a
    // record without sources leaves the body empty.
    for (qsizetype i = 0; i < record.sources.size(); ++i) {
        if (i > 0)
            rows->addWidget(hairline(theme, content));
        auto *row =
            new BrowseConnectionRow(record.sources.at(i), record, artists, services, rowHooks, content);
        m_rows.append(row);
        rows->addWidget(row);
    }
    // The stretch takes up spare height, so a few rows stay at the top and don't spread over the
    // sheet.
    rows->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
}

void BrowseConnectionsPanel::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        requestClose();
        // Escape stops here and is not passed on to the parent, which might act on it as well.
        return;
    }
    QFrame::keyPressEvent(event);
}

// Nothing may use the panel after this call to onClose, as the owner can take it down in there.
void BrowseConnectionsPanel::requestClose() {
    if (onClose)
        onClose();
}

} // namespace lirn
