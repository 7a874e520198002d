#pragma once

class QColor;
class QPushButton;

namespace lirn {

/// Draws a flat button plainly, with an accent ring while it has the keyboard focus: a flat
/// button in the platform style shows no focus at all. The ring's room is kept while the button
/// has no focus, so the button never moves.
void ringOnKeyboardFocus(QPushButton *button, const QColor &accent);

} // namespace lirn
