#pragma once

#include "core/CancelToken.h"
#include "knowledge/CreditDetail.h"
#include "knowledge/CreditLookupTarget.h"
#include "knowledge/SharedFinding.h"
#include "music/MusicItemSummary.h"
#include "ui/home/BrowsePageHooks.h"

#include <QCoroTask>
#include <QFrame>
#include <QProcessEnvironment>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace lirn {

class CreditFindingCard;

/// The credit explorer: every finding of the shared knowledge server that cites one writer,
/// publication or speaker, as cards naming the two artists, the relation, the quote, the
/// context, the speaker, the publication, the source and the year. A card's speaker or
/// publication switches the sheet to that credit; its Play button plays the cited work (else
/// the artist) and its board button puts the artist on a board.
///
/// Made by the browse screen for its credit target with the shared services, the knowledge
/// server's environment (the process environment by default) and its board callbacks (the
/// browse screen passes only onStartBoardWithArtist, which starts a researched board). Reports
/// onDismiss (close button, Escape, or after handing an artist to onStartBoardWithArtist).
class CreditExplorerSheet : public QFrame {
    Q_OBJECT
public:
    CreditExplorerSheet(const CreditLookupTarget &target, const BrowsePageServices &services,
                        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                        QWidget *parent = nullptr);
    ~CreditExplorerSheet() override;

    std::function<void(const MusicItemSummary &)> onAddArtistToBoard;
    std::function<void(const MusicItemSummary &)> onStartBoardWithArtist;
    std::function<void()> onDismiss;

    const CreditLookupTarget &activeTarget() const { return m_target; }
    /// Switches to another credit; the same kind and name (ignoring case) does not reload.
    void setActiveTarget(const CreditLookupTarget &target);
    const std::optional<CreditDetail> &detail() const { return m_detail; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &resolvingKey() const { return m_resolvingKey; }
    QList<CreditFindingCard *> cards() const { return m_cards; }
    /// "Loading", "List" or "Empty": the content shown now.
    QString contentState() const;
    QString kindText() const;
    QString nameText() const;
    QString countText() const;

    /// The card actions: play the cited work (else the artist), put the artist on a board.
    QCoro::Task<void> playFinding(SharedFinding finding, QString rowKey);
    QCoro::Task<void> sendArtistToBoard(SharedFinding finding, QString rowKey);

signals:
    /// A load ended and its result is shown.
    void loaded();
    void resolvingKeyChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<void> load(quint64 generation, CancelToken cancel);
    void startLoad();
    void setResolvingKey(const std::optional<QString> &key);
    void refreshHeader();
    void refreshContent();
    void dismiss();

    CreditLookupTarget m_target;
    BrowsePageServices m_services;
    QProcessEnvironment m_environment;
    std::optional<CreditDetail> m_detail;
    bool m_loading = true;
    std::optional<QString> m_resolvingKey;
    quint64 m_loadGeneration = 0;
    /// The load under way; cancelled by a newer one and when the sheet goes.
    CancelToken m_loadTask;

    QLabel *m_kind = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_count = nullptr;
    QStackedLayout *m_content = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_listView = nullptr;
    QWidget *m_emptyView = nullptr;
    QLabel *m_emptyDetail = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
    QList<CreditFindingCard *> m_cards;
};

} // namespace lirn
