/*
 * Measures and cuts text by grapheme clusters, stepping a boundary finder from the start, so a
 * base letter and its combining marks count as one and are never split.
 */
#include "core/TextLimits.h"

#include <QTextBoundaryFinder>

namespace lirn {

qsizetype characterCount(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString firstCharacters(const QString &text, qsizetype n) {
    if (n <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype end = 0;
    while (count < n) {
        const qsizetype next = finder.toNextBoundary();
        // The text ran out before n clusters.
        if (next == -1)
            return text;
        end = next;
        ++count;
    }
    return text.left(end);
}

} // namespace lirn
