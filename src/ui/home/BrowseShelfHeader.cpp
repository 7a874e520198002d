#include "ui/home/BrowseShelfHeader.h"

#include "ui/home/BrowsePageStyle.h"
#include "ui/home/BrowseShelfScroller.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace lirn {

BrowseShelfHeader::BrowseShelfHeader(const QString &title, Theme *theme, QWidget *parent) : QWidget(parent) {
    setFixedHeight(28);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("shelfTitle"));
    m_title->setFont(BrowsePageStyle::heading(18, -0.35));
    m_title->setFixedHeight(28);
    row->addWidget(m_title);
    row->addStretch(1);
    auto makeButton = [this, theme](const QString &symbol, const QString &label) {
        auto *button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFixedSize(28, 28);
        button->setIcon(QIcon(SymbolImages::pixmap(symbol, theme->color(PaletteColor::textPrimary),
                                                   QSize(16, 16), devicePixelRatioF())));
        button->setAccessibleName(label);
        button->setToolTip(label);
        button->hide();
        return button;
    };
    m_previous = makeButton(QStringLiteral("chevron.left"), QStringLiteral("Previous ") + title);
    m_next = makeButton(QStringLiteral("chevron.right"), QStringLiteral("Next ") + title);
    row->addWidget(m_previous);
    row->addWidget(m_next);
}

void BrowseShelfHeader::follow(BrowseShelfScroller *scroller) {
    m_scroller = scroller;
    connect(m_previous, &QToolButton::clicked, scroller, [scroller] { scroller->page(-1); });
    connect(m_next, &QToolButton::clicked, scroller, [scroller] { scroller->page(1); });
    connect(scroller, &BrowseShelfScroller::changed, this, &BrowseShelfHeader::refresh);
    refresh();
}

void BrowseShelfHeader::refresh() {
    const bool paged = m_scroller->columns() < m_scroller->count();
    m_previous->setVisible(paged);
    m_next->setVisible(paged);
    m_previous->setEnabled(m_scroller->canPage(-1));
    m_next->setEnabled(m_scroller->canPage(1));
}

} // namespace lirn
