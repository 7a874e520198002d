#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

namespace lirn {

/// What a board document must be before the application stores it or hands it to the page.
class BoardDocumentCheck {
public:
    /// The deepest nesting of arrays and objects a board document may have: the page's writer
    /// recurses once per level, so a deeper document could be shown but never written back.
    static constexpr int maximumDepth = 512;
    /// The longest document text stored (a board of 10,000 cards is about 5 million characters).
    static constexpr qsizetype maximumLength = 16 * 1024 * 1024;

    /// The nesting depth of a JSON text (strings skipped); counting stops once past stopAbove.
    static int nestingDepth(QStringView text, int stopAbove = maximumDepth);

    /// Empty when the text is a board document that may be stored with this card count;
    /// otherwise why it may not (a sentence for the log of a refused report).
    static QString refusalReason(const QString &text, qint64 itemCount);

    /// The value with every unpaired surrogate in its texts and keys replaced by U+FFFD.
    static QJsonValue wellFormed(const QJsonValue &value);
    /// The text with every unpaired surrogate replaced by U+FFFD.
    static QString wellFormed(const QString &text);
};

} // namespace lirn
