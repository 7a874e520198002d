#include "ui/window/PlainText.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace lirn {

QString plainToolTip(const QString &text) {
    // Only a text Qt would read as markup is escaped, so every other tooltip looks as before.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

void showPlainTexts(QMessageBox *alert) {
    alert->setTextFormat(Qt::PlainText);
    // The informative text's label does not follow the alert's format.
    for (QLabel *label : alert->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
}

} // namespace lirn
