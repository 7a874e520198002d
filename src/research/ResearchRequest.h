#pragma once

#include "ai/ResearchAction.h"
#include "ai/page/CurateEntityMix.h"
#include "ai/page/WebCanvasCard.h"
#include "research/CurateCountOption.h"

#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// One research action as the page's menus, the drawer's launcher or the window ask for it.
/// What is left unset takes the research layer's own choice (the constants below).
struct ResearchRequest {
    ResearchAction action = ResearchAction::legacy;
    /// The cards it works on; empty for the whole board (missing, liner) or a prompt.
    QList<WebCanvasCard> cards;
    std::optional<QString> edgeID;
    /// none: the result mix chosen on the board.
    std::optional<CurateEntityMix> mix;
    /// The curation or scene prompt, as typed.
    QString prompt;
    /// Passes of influence research (clamped to 1…3) and stepping stones of a bridge.
    std::optional<int> passes;
    std::optional<int> steps;
    CurateCountOption count = CurateCountOption::automatic;
    /// Influence research asks again instead of reusing saved evidence.
    bool refresh = false;

    /// The numbers a request without its own choice runs with.
    static constexpr int defaultPasses = 2;
    static constexpr int defaultSteps = 3;
    static constexpr int similarResults = 6;
    /// The most cards of a board a whole-board action sends to the model.
    static constexpr int boardCardLimit = 24;
};

} // namespace lirn
