/*
 * Shows a shelf's title and two paging buttons whose state is read from a scroller. The buttons
 * stay hidden until follow() connects them; from then on a click asks the scroller for a page, and
 * its changed signal brings refresh() back to update both.
 */
#include "ui/home/BrowseShelfHeader.h"

#include "ui/home/BrowsePageStyle.h"
#include "ui/home/BrowseShelfScroller.h"
#include "ui/window/PlainText.h"

#include <QHBoxLayout>
#include <QLabel>

#include <utility>

namespace lirn {

BrowseShelfHeader::BrowseShelfHeader(const QString &title, Theme *theme, QWidget *parent) : QWidget(parent) {
    setFixedHeight(28);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("shelfTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(BrowsePageStyle::heading(18, -0.35));
    m_title->setFixedHeight(28);
    row->addWidget(m_title);
    row->addStretch(1);
    auto makeButton = [this, theme](const QString &symbol, const QString &label) {
        // Drawn with the theme in force each time, so an appearance switch reaches them.
        auto *button = new SymbolButton(theme, symbol, PaletteColor::textPrimary, 16, QSize(28, 28), this);
        button->setAccessibleName(label);
        button->setToolTip(plainToolTip(label));
        button->hide();
        return button;
    };
    m_previous = makeButton(QStringLiteral("chevron.left"), QStringLiteral("Previous ") + title);
    m_next = makeButton(QStringLiteral("chevron.right"), QStringLiteral("Next ") + title);
    row->addWidget(m_previous);
    row->addWidget(m_next);
}

// Each call adds connections, so a second one with the same scroller would make one click turn two
// pages.
void BrowseShelfHeader::follow(BrowseShelfScroller *scroller) {
    m_scroller = scroller;
    connect(m_previous, &SymbolButton::clicked, scroller, [scroller] { scroller->page(-1); });
    connect(m_next, &SymbolButton::clicked, scroller, [scroller] { scroller->page(1); });
    connect(scroller, &BrowseShelfScroller::changed, this, &BrowseShelfHeader::refresh);
    // The scroller may have got its shape before the connection was made, so its present state is
    // read at once.
    refresh();
}

// With 8 tiles and 3 columns both buttons show, and at column 0 only the next one is enabled. Two
// pages on, the scroller holds at column 5, where 5 + 3 reaches 8 and the next button is disabled.
void BrowseShelfHeader::refresh() {
    const bool paged = m_scroller->columns() < m_scroller->count();
    m_previous->setVisible(paged);
    m_next->setVisible(paged);
    // The end a shelf faces shows its button faded.
    for (const auto &[button, step] : {std::pair(m_previous, -1), std::pair(m_next, 1)}) {
        button->setEnabled(m_scroller->canPage(step));
        button->setSymbolColor(button->isEnabled() ? PaletteColor::textPrimary : PaletteColor::textTertiary);
    }
}

} // namespace lirn
