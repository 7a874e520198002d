#pragma once

#include <QString>

class QMessageBox;

namespace lirn {

// Qt takes a text that merely looks like markup as rich text, and rich text may load the
// images it names from this computer. Texts from outside (names, titles, model findings,
// server and job messages) are shown as they are.

/// A tooltip that shows the text literally (tooltips have no plain-text setting of their own).
QString plainToolTip(const QString &text);
/// Shows every text of the alert, its informative text included, literally (call it once the
/// texts are set: the informative label is made with its text).
void showPlainTexts(QMessageBox *alert);

} // namespace lirn
