/*
 * Shows the citations of one writer or publication as cards, and lets a card play its finding,
 * send the artist to a board or switch the sheet to another credit. A change of target goes
 * through startLoad, which shows the loading page and starts load(); the answer is stored in
 * m_detail, from which header and cards are refreshed. m_loadGeneration decides whose answer
 * counts, and m_resolvingKey tells which action is running. Requests outlive neither a switch nor
 * the sheet, but a play or board action already asked for carries on after closing.
 */
#include "ui/home/CreditExplorerSheet.h"

#include "browse/BrowseItems.h"
#include "browse/CreditExplorerText.h"
#include "core/Detach.h"
#include "knowledge/KnowledgeAPI.h"
#include "music/MusicService.h"
#include "ui/home/BrowsePageStyle.h"
#include "ui/home/CreditFindingCard.h"
#include "ui/nowplaying/SymbolButton.h"
#include "ui/window/ProgressSpinner.h"
#include "ui/window/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace lirn {

// Builds the header and three stacked pages (loading, list, empty), of which refreshContent picks
// one. The load starts last because it refreshes labels and pages that must exist by then.
CreditExplorerSheet::CreditExplorerSheet(const CreditLookupTarget &target, const BrowsePageServices &services,
                                         QProcessEnvironment environment, QWidget *parent)
    : QFrame(parent), m_target(target), m_services(services), m_environment(std::move(environment)) {
    using namespace BrowsePageStyle;
    Theme *theme = services.theme;
    setFixedSize(620, 560);
    QVBoxLayout *column = sheetColumn(this, theme);
    m_kind = label(QString(), 10, QFont::DemiBold, PaletteColor::accentInk, theme, this);
    QFont kindFont = m_kind->font();
    kindFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_kind->setFont(kindFont);
    m_name = label(QString(), 20, QFont::DemiBold, PaletteColor::textPrimary, theme, this);
    m_count = label(QString(), 12, QFont::Normal, PaletteColor::textSecondary, theme, this);
    auto *close = new SymbolButton(theme, QStringLiteral("xmark"), PaletteColor::textSecondary, 12,
                                   QSize(28, 28), this);
    close->setObjectName(QStringLiteral("close"));
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QAbstractButton::clicked, this, &CreditExplorerSheet::dismiss);
    addSheetHeader(column, {22, 18, 12, 3}, {m_kind, m_name, m_count}, close, theme, this);

    auto *contentHost = new QWidget(this);
    m_content = new QStackedLayout(contentHost);
    m_loadingView = new QWidget(contentHost);
    auto *loading = new QVBoxLayout(m_loadingView);
    loading->setSpacing(10);
    loading->addStretch(1);
    loading->addWidget(new ProgressSpinner(theme, 16, m_loadingView), 0, Qt::AlignHCenter);
    loading->addWidget(label(QStringLiteral("Loading citations…"), 12, QFont::Normal,
                             PaletteColor::textSecondary, theme, m_loadingView),
                       0, Qt::AlignHCenter);
    loading->addStretch(1);
    m_content->addWidget(m_loadingView);

    auto *scroll = new QScrollArea(contentHost);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (theme)
        theme->styleScrollBar(scroll, PaletteColor::panelBackground);
    m_listView = scroll;
    auto *cards = new QWidget(scroll);
    m_cardsLayout = new QVBoxLayout(cards);
    m_cardsLayout->setContentsMargins(20, 20, 20, 20);
    m_cardsLayout->setSpacing(12);
    scroll->setWidget(cards);
    m_content->addWidget(m_listView);

    m_emptyView = new QWidget(contentHost);
    auto *empty = new QVBoxLayout(m_emptyView);
    empty->setSpacing(8);
    empty->addStretch(1);
    empty->addWidget(label(QStringLiteral("No other citations indexed yet"), 14, QFont::Medium,
                           PaletteColor::textPrimary, theme, m_emptyView),
                     0, Qt::AlignHCenter);
    m_emptyDetail = label(QString(), 12.5, QFont::Normal, PaletteColor::textSecondary, theme, m_emptyView);
    m_emptyDetail->setWordWrap(true);
    m_emptyDetail->setAlignment(Qt::AlignHCenter);
    m_emptyDetail->setMaximumWidth(340);
    // Centred between stretches, not aligned in its cell, where a wrapped label keeps the
    // height of one line and loses the others.
    auto *detailLine = new QHBoxLayout();
    detailLine->addStretch(1);
    detailLine->addWidget(m_emptyDetail, 100);
    detailLine->addStretch(1);
    empty->addLayout(detailLine);
    empty->addStretch(1);
    m_content->addWidget(m_emptyView);
    column->addWidget(contentHost, 1);

    startLoad();
}

CreditExplorerSheet::~CreditExplorerSheet() {
    // Ends the request still running; load() holds a QPointer and so finds the sheet gone when it
    // resumes.
    m_loadTask.cancel();
}

QString CreditExplorerSheet::contentState() const {
    if (m_content->currentWidget() == m_loadingView)
        return QStringLiteral("Loading");
    return m_content->currentWidget() == m_listView ? QStringLiteral("List") : QStringLiteral("Empty");
}

QString CreditExplorerSheet::kindText() const {
    return m_kind->text();
}
QString CreditExplorerSheet::nameText() const {
    return m_name->text();
}
QString CreditExplorerSheet::countText() const {
    // Asks isHidden(), not isVisible(), which would also be false for a shown label while the
    // sheet itself is not on screen.
    return m_count->isHidden() ? QString() : m_count->text();
}

void CreditExplorerSheet::setActiveTarget(const CreditLookupTarget &target) {
    // Names are compared without regard to case, kinds exactly: going from "north" to "NORTH"
    // within one kind refreshes the header and keeps the cards, while another kind loads anew.
    const bool sameLoad = target.kind == m_target.kind && target.name.toLower() == m_target.name.toLower();
    m_target = target;
    if (sameLoad) {
        refreshHeader();
        return;
    }
    startLoad();
}

void CreditExplorerSheet::startLoad() {
    // Raised before anything else, so an earlier load that resumes from now on sees that it has
    // been overtaken.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    refreshHeader();
    refreshContent();
    m_loadTask.cancel();
    // A fresh token, since the old one has just been cancelled and would stop the new request too.
    m_loadTask = CancelToken();
    detach(load(generation, m_loadTask));
}

// Copies target and environment before the wait, as a switch may change m_target meanwhile. No
// detail in the answer is not treated apart: it leads to the empty page.
QCoro::Task<void> CreditExplorerSheet::load(quint64 generation, CancelToken cancel) {
    const quint64 attempt = generation;
    const CancelToken cancelled = cancel;
    const CreditLookupTarget target = m_target;
    const QProcessEnvironment environment = m_environment;
    QPointer<CreditExplorerSheet> self(this);
    QCoro::Task<std::optional<CreditDetail>> fetching =
        KnowledgeAPI::creditDetail(target.kind, target.name, environment, cancelled);
    std::optional<CreditDetail> detail = co_await fetching;
    // A closed sheet, or a newer target, keeps nothing of this answer.
    if (!self || self->m_loadGeneration != attempt)
        co_return;
    self->m_detail = std::move(detail);
    self->m_loading = false;
    self->refreshHeader();
    self->refreshContent();
    emit self->loaded();
}

void CreditExplorerSheet::refreshHeader() {
    m_kind->setText(CreditExplorerText::kindLabel(m_target.kind).toUpper());
    // The name from the answer goes before the one asked for, which may differ in case.
    m_name->setText(m_detail ? m_detail->name : m_target.name);
    const QString count = CreditExplorerText::countLine(m_detail);
    m_count->setText(count);
    m_count->setVisible(!count.isEmpty());
}

// Rebuilds the cards from m_detail and chooses the page. Whether a card offers a board action is
// settled here, so the board callbacks must be set before the answer arrives.
void CreditExplorerSheet::refreshContent() {
    m_emptyDetail->setText(QStringLiteral("As more artists are researched in Lirn, connections from ") +
                           m_target.name + QStringLiteral(" will appear here automatically."));
    // Returns before the old cards are deleted. A switch comes from a card's own onSwitchTarget,
    // and that card must survive until its callback has returned.
    if (m_loading) {
        m_content->setCurrentWidget(m_loadingView);
        return;
    }
    // takeAt() hands over the item but not its widget, so both are deleted. The closing stretch
    // has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_cardsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointers now dangle; setResolvingKey walks the list and must not meet them.
    m_cards.clear();
    if (!m_detail || m_detail->findings.isEmpty()) {
        m_content->setCurrentWidget(m_emptyView);
        return;
    }
    for (const SharedFinding &finding : std::as_const(m_detail->findings)) {
        std::optional<QString> boardHelp;
        // Adding to a board wins when both callbacks are set; with neither, the card gets no help
        // text.
        if (onAddArtistToBoard)
            boardHelp = QStringLiteral("Add ") + finding.artist + QStringLiteral(" to board");
        else if (onStartBoardWithArtist)
            boardHelp = QStringLiteral("Start board with ") + finding.artist;
        auto *card =
            new CreditFindingCard(finding, m_target, boardHelp, m_services, m_cardsLayout->parentWidget());
        const QString key = card->rowKey();
        // Finding and key are copied, since m_detail may be replaced while the card's action runs.
        // The bare this is fine because the cards are children of the sheet.
        card->onPlay = [this, finding, key] { detach(playFinding(finding, key)); };
        card->onBoard = [this, finding, key] { detach(sendArtistToBoard(finding, key)); };
        card->onSwitchTarget = [this](const CreditLookupTarget &next) { setActiveTarget(next); };
        // A card rebuilt during a running play takes over its busy state.
        card->setBusy(m_resolvingKey == key);
        m_cards.append(card);
        m_cardsLayout->addWidget(card);
    }
    // Keeps a few cards at the top instead of spread over the height.
    m_cardsLayout->addStretch(1);
    m_content->setCurrentWidget(m_listView);
}

// Sets the running action and matches each card to it; an empty key frees them all.
void CreditExplorerSheet::setResolvingKey(const std::optional<QString> &key) {
    m_resolvingKey = key;
    for (CreditFindingCard *card : std::as_const(m_cards))
        card->setBusy(key && *key == card->rowKey());
    emit resolvingKeyChanged();
}

// Tries the cited work as a song, then as an album, and last the artist, and plays the first
// match. A finding without a work goes straight to the artist.
QCoro::Task<void> CreditExplorerSheet::playFinding(SharedFinding finding, QString rowKey) {
    const SharedFinding cited = finding;
    const QString key = rowKey;
    QPointer<CreditExplorerSheet> self(this);
    // The service may be gone after any wait, so it is tested before each use.
    const QPointer<MusicService> music = m_services.music;
    setResolvingKey(key);
    std::optional<MusicItemSummary> item;
    QList<std::pair<CanvasNodeKind, std::pair<QString, QString>>> attempts;
    if (cited.artistWork && !cited.artistWork->isEmpty()) {
        attempts.append({CanvasNodeKind::song, {*cited.artistWork, cited.artist}});
        attempts.append({CanvasNodeKind::album, {*cited.artistWork, cited.artist}});
    }
    attempts.append({CanvasNodeKind::artist, {cited.artist, QString()}});
    for (const auto &attempt : std::as_const(attempts)) {
        if (!music)
            break;
        QCoro::Task<std::optional<MusicItemSummary>> lookup =
            music->catalog()->resolve(attempt.first, attempt.second.first, attempt.second.second);
        item = co_await lookup;
        if (item)
            break;
    }
    if (item && music) {
        // Closing the sheet does not stop the play: it was asked for.
        QCoro::Task<CanvasNode> playing = music->playback()->playCard(BrowseItems::creditCard(*item));
        co_await playing;
    }
    // Reached after a miss or a missing service as well, so the card does not stay busy.
    if (self)
        self->setResolvingKey(std::nullopt);
}

QCoro::Task<void> CreditExplorerSheet::sendArtistToBoard(SharedFinding finding, QString rowKey) {
    const SharedFinding cited = finding;
    // The prefix makes this key differ from the card's rowKey: listeners learn of the action
    // through resolvingKeyChanged, but the card is not set busy.
    const QString key = QStringLiteral("add|") + rowKey;
    QPointer<CreditExplorerSheet> self(this);
    const QPointer<MusicService> music = m_services.music;
    // Copied now: a closed sheet still hands the artist over.
    const auto add = onAddArtistToBoard;
    const auto start = onStartBoardWithArtist;
    setResolvingKey(key);
    std::optional<MusicItemSummary> item;
    if (music) {
        QCoro::Task<std::optional<MusicItemSummary>> lookup =
            music->catalog()->resolve(CanvasNodeKind::artist, cited.artist, QString());
        item = co_await lookup;
    }
    // If the artist is not found, neither callback runs and the sheet stays open.
    if (item) {
        if (add) {
            add(*item);
        } else if (start) {
            start(*item);
            // Starting a board closes the sheet, adding to one leaves it open. The test is needed
            // because the sheet may have gone during the lookup or within start().
            if (self)
                self->dismiss();
        }
    }
    // Tested once more, as dismiss() may have led the owner to delete the sheet.
    if (self)
        self->setResolvingKey(std::nullopt);
}

void CreditExplorerSheet::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        // Escape is used up here and does not travel on to the parent widget.
        return;
    }
    QFrame::keyPressEvent(event);
}

// The sheet does not close itself: it asks its owner through onDismiss, and without that callback
// nothing happens.
void CreditExplorerSheet::dismiss() {
    if (onDismiss)
        onDismiss();
}

} // namespace lirn
