#pragma once

class QColor;
class QPushButton;

namespace lirn {

/// Draws a flat button plainly, its words in `text`, with an accent ring while it has the
/// keyboard focus: a flat button in the platform style shows no focus at all. The ring's room is
/// kept while the button has no focus, so the button never moves. The colour of the words is
/// the sheet's own: a button with a style sheet takes the platform's text colour, not the
/// appearance's, and its black was lost on the dark panel.
void ringOnKeyboardFocus(QPushButton *button, const QColor &accent, const QColor &text);

} // namespace lirn
