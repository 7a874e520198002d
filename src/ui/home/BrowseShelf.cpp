#include "ui/home/BrowseShelf.h"

#include "ui/home/BrowseTileView.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lirn {

BrowseShelf::BrowseShelf(const BrowseAlbumGroup &group, Theme *theme, MusicService *music, QWidget *parent)
    : QWidget(parent), m_theme(theme) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(12);
    auto *header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(group.id, this);
    m_title->setObjectName(QStringLiteral("shelfTitle"));
    QFont font = m_title->font();
    font.setPixelSize(18);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.35);
    m_title->setFont(font);
    m_title->setFixedHeight(28);
    header->addWidget(m_title);
    header->addStretch(1);
    auto makeButton = [this, theme](const QString &symbol, const QString &label) {
        auto *button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFixedSize(28, 28);
        button->setIcon(QIcon(SymbolImages::pixmap(symbol, theme->color(PaletteColor::textPrimary),
                                                   QSize(16, 16), devicePixelRatioF())));
        button->setAccessibleName(label);
        button->setToolTip(label);
        return button;
    };
    m_previous = makeButton(QStringLiteral("chevron.left"), QStringLiteral("Previous ") + group.id);
    m_next = makeButton(QStringLiteral("chevron.right"), QStringLiteral("Next ") + group.id);
    header->addWidget(m_previous);
    header->addWidget(m_next);
    column->addLayout(header);

    m_tiles = new BrowseTileView(BrowseTileView::Mode::shelf, theme, music, this);
    m_tiles->setRecords(group.items);
    column->addWidget(m_tiles);
    connect(m_previous, &QToolButton::clicked, this, [this] { m_tiles->page(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { m_tiles->page(1); });
    connect(m_tiles, &BrowseTileView::layoutChanged, this, &BrowseShelf::updateButtons);
    connect(m_tiles->horizontalScrollBar(), &QScrollBar::valueChanged, this, &BrowseShelf::updateButtons);
    updateButtons();
}

void BrowseShelf::updateButtons() {
    const int count = int(m_tiles->records().size());
    const bool paged = m_tiles->columns() < count;
    m_previous->setVisible(paged);
    m_next->setVisible(paged);
    const int leading = m_tiles->leadingIndex();
    m_previous->setEnabled(leading > 0);
    m_next->setEnabled(leading + m_tiles->columns() < count);
}

} // namespace lirn
