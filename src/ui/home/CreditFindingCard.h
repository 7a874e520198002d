#pragma once

#include "knowledge/CreditLookupTarget.h"
#include "knowledge/SharedFinding.h"
#include "ui/home/BrowsePageHooks.h"

#include <QFrame>

#include <functional>

class QAbstractButton;
class QStackedLayout;

namespace lirn {

class BrowseSourceLink;

/// One finding of the credit explorer as a card (see CreditExplorerSheet). Reports its play
/// and board buttons and its speaker and publication buttons through the callbacks.
class CreditFindingCard : public QFrame {
    Q_OBJECT
public:
    /// target: the sheet's credit, which decides whether the speaker and publication are links.
    /// boardHelp: the board button's help, none for no board button.
    CreditFindingCard(const SharedFinding &finding, const CreditLookupTarget &target,
                      const std::optional<QString> &boardHelp, const BrowsePageServices &services,
                      QWidget *parent = nullptr);

    std::function<void()> onPlay;
    std::function<void()> onBoard;
    std::function<void(const CreditLookupTarget &)> onSwitchTarget;

    const SharedFinding &finding() const { return m_finding; }
    QString rowKey() const;
    /// The Play button shows its busy face.
    void setBusy(bool busy);
    bool isBusy() const;
    QAbstractButton *playButton() const { return m_play; }
    QAbstractButton *boardButton() const { return m_board; }
    QAbstractButton *speakerButton() const { return m_speaker; }
    QAbstractButton *publisherButton() const { return m_publisher; }
    BrowseSourceLink *sourceLink() const { return m_source; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SharedFinding m_finding;
    const Theme *m_theme;
    QStackedLayout *m_playFace = nullptr;
    QAbstractButton *m_play = nullptr;
    QAbstractButton *m_board = nullptr;
    QAbstractButton *m_speaker = nullptr;
    QAbstractButton *m_publisher = nullptr;
    BrowseSourceLink *m_source = nullptr;
};

} // namespace lirn
