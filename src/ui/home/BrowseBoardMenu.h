#pragma once

#include "store/CanvasBoard.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QMenu;

namespace lirn {

/// The board items of a browse menu: "New Board with <word>", "Research Influences on New
/// Board" and, with boards, an "Add to Board" submenu listing them most recently updated first.
namespace BrowseBoardMenu {

using Action = std::function<void(const std::optional<CanvasBoard> &board, bool research)>;

/// Adds the items to the menu; each calls action with its board (none for a new one) and flag.
void addEntries(QMenu &menu, const QString &word, const QList<CanvasBoard> &boards, const Action &action);

} // namespace BrowseBoardMenu

} // namespace lirn
