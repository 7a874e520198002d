/*
 * Runs the timed appearance of the sleeves and answers which one lies under the mouse. A
 * single-shot timer reveals the pending sleeve and schedules the next; each reveal starts
 * animations that write directly into the visibility members and ask for a repaint. m_revealed
 * only grows, so an interrupted sequence resumes where it stopped. Hovering uses the same
 * transform and face rectangle that give a sleeve's bounds.
 */
#include "ui/onboarding/WelcomeCovers.h"

#include "ui/onboarding/WelcomeCoversAccessible.h"
#include "ui/window/PlainText.h"

#include <QAbstractAnimation>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QToolTip>

#include <cmath>

namespace lirn {

// Depth is the parent's depth plus one, so a parent must come before its children in the table.
// Sleeve 1 can only hang from sleeve 0 and waits 490 ms; others at depth 1 wait 195. The first
// sleeve of a deeper level waits 920 and its later ones 260.
QList<int> WelcomeCovers::revealPausesMs() {
    QList<int> pauses{0};
    QList<int> depths{0};
    int deepest = 0;
    for (int i = 1; i < sleeveCount; ++i) {
        const int depth = depths.at(sleeves()[size_t(i)].parent) + 1;
        const bool newLevel = depth > deepest;
        deepest = std::max(deepest, depth);
        depths.append(depth);
        pauses.append(newLevel ? (depth == 1 ? 490 : 920) : (depth == 1 ? 195 : 260));
    }
    return pauses;
}

const QImage &WelcomeCovers::noiseTexture() {
    static const QImage texture = [] {
        QImage image(256, 256, QImage::Format_Grayscale8);
        quint32 state = 73;
        for (int y = 0; y < 256; ++y) {
            uchar *row = image.scanLine(y);
            for (int x = 0; x < 256; ++x) {
                // The product wraps at 32 bits by design. Only the top byte is used, because the
                // low bits of such a generator repeat after short cycles. The fixed start value
                // gives the same grain on each run.
                state = state * 1664525u + 1013904223u;
                row[x] = uchar(state >> 24);
            }
        }
        return image;
    }();
    return texture;
}

WelcomeCovers::WelcomeCovers(QWidget *parent) : QWidget(parent) {
    WelcomeCoversAccessible::install();
    m_sequence.setSingleShot(true);
    connect(&m_sequence, &QTimer::timeout, this, [this] {
        reveal(m_pending);
        scheduleNext();
    });
    restartSequence();
}

void WelcomeCovers::setNeedsSpace(bool needsSpace) {
    if (needsSpace == m_needsSpace)
        return;
    m_needsSpace = needsSpace;
    // While the setup needs the space the sleeves are going or gone: nothing to hover.
    setAttribute(Qt::WA_TransparentForMouseEvents, needsSpace);
    // The fade starts from the current opacity, so a quick change back and forth does not jump.
    // The sleeves keep their own visibility meanwhile.
    animate(m_opacity, needsSpace ? 0 : 1, Motion::easeInOut(0.3));
    restartSequence();
}

void WelcomeCovers::setReduceMotion(bool reduceMotion) {
    if (reduceMotion == m_reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    restartSequence();
}

// Stopping the timer first makes this usable after any change of state: a wait begun under the old
// settings cannot fire later.
void WelcomeCovers::restartSequence() {
    m_sequence.stop();
    if (m_needsSpace)
        return;
    if (m_reduceMotion) {
        for (int i = m_revealed + 1; i < sleeveCount; ++i)
            reveal(i);
        return;
    }
    if (m_revealed < 0) {
        // The backdrop shows alone for a moment before the first sleeve.
        m_pending = 0;
        m_sequence.start(100);
        return;
    }
    scheduleNext();
}

void WelcomeCovers::scheduleNext() {
    const int next = m_revealed + 1;
    if (m_needsSpace || next >= sleeveCount)
        return;
    m_pending = next;
    m_sequence.start(revealPausesMs().at(next));
}

// The pieces follow one another through their delays: the line to the parent starts at once, the
// sleeve after 230 ms and its threads after 800. Sleeve 0 has no parent line; it starts at once
// and its record follows after 310.
void WelcomeCovers::reveal(int index) {
    m_revealed = std::max(m_revealed, index);
    animate(m_sleeve[size_t(index)], 1, Motion::easeOut(index == 0 ? 0.62 : 0.45), index == 0 ? 0 : 230);
    if (index > 0)
        animate(m_line[size_t(index)], 1, Motion::easeInOut(0.44));
    else
        animate(m_record, 1, Motion::easeInOut(0.94), 310);
    for (int k = 0; k < threadCount; ++k)
        if (threads()[size_t(k)].sleeve == index)
            animate(m_thread[size_t(k)], 1, Motion::easeInOut(0.85), 800);
    update();
}

// The member's address serves as the key, so there is one running animation per value. The old one
// is deleted first, or both would write to the same member. While the widget is hidden the value
// is set at once.
void WelcomeCovers::animate(qreal &value, qreal target, const Motion &motion, int delayMs) {
    if (QPointer<QAbstractAnimation> running = m_running.take(&value))
        delete running.data();
    qreal *slot = &value;
    QAbstractAnimation *change = onboarding::animateValue(
        this, value, target, motion, delayMs, m_reduceMotion || !isVisible(), [this, slot](double v) {
            *slot = v;
            update();
        });
    // Null means the target has already been applied. Finished animations delete themselves, which
    // leaves an empty QPointer in the hash until the next call for that value.
    if (change)
        m_running.insert(&value, change);
}

// Height sets the scale unless the view is narrow: 1000 × 600 gives 600, while 800 × 600 gives
// 576.
qreal WelcomeCovers::scaleLength() const {
    return std::min<qreal>(height(), 0.72 * width());
}

qreal WelcomeCovers::coverSide(const Sleeve &sleeve, qreal scale) {
    const qreal side = scale * sleeve.side;
    return sleeve.song ? std::min<qreal>(side, 38) : side;
}

std::pair<QFont, QFont> WelcomeCovers::songFonts() const {
    QFont title = font(), artist = font();
    title.setPixelSize(12);
    title.setWeight(QFont::DemiBold);
    artist.setPixelSize(11);
    return {title, artist};
}

QRectF WelcomeCovers::faceRect(int index, qreal scale) const {
    const Sleeve &sleeve = sleeves()[size_t(index)];
    const qreal side = coverSide(sleeve, scale);
    if (!sleeve.song)
        return QRectF(-side / 2, -side / 2, side, side);
    // Cover and credit side by side on a small card: 6 points round, 7 more on the right.
    const auto [titleFont, artistFont] = songFonts();
    const QFontMetricsF titleMetrics(titleFont), artistMetrics(artistFont);
    const qreal textWidth = std::max(titleMetrics.horizontalAdvance(sleeve.song->title),
                                     artistMetrics.horizontalAdvance(sleeve.song->artist));
    const qreal textHeight = titleMetrics.height() + 2 + artistMetrics.height();
    // With a 38 pixel cover and 100 pixels of text the card is 6 + 38 + 8 + 100 + 6 + 7 = 165
    // wide.
    const qreal width = 6 + side + 8 + textWidth + 6 + 7;
    const qreal height = 6 + std::max(side, textHeight) + 6;
    return QRectF(-width / 2, -height / 2, width, height);
}

QTransform WelcomeCovers::sleeveTransform(int index) const {
    const Sleeve &sleeve = sleeves()[size_t(index)];
    const qreal grow = 0.91 + 0.09 * m_sleeve[size_t(index)];
    // The tilt depends only on the index, so it holds still between paints: sleeve 1 gets 5 ·
    // sin(2.4), about 3.4 degrees. Artists and song cards stay upright.
    const qreal rotation = sleeve.isArtist || sleeve.song ? 0 : index == 0 ? -7 : 5 * std::sin(2.4 * index);
    QTransform transform;
    // Qt applies the last call to a point first: the face is turned and scaled about its own
    // centre, then moved into place.
    transform.translate(sleeve.x * width(), sleeve.y * height());
    transform.scale(grow, grow);
    transform.rotate(rotation);
    return transform;
}

int WelcomeCovers::sleeveAt(QPointF point) const {
    if (m_needsSpace || m_opacity <= 0)
        return -1;
    const qreal scale = scaleLength();
    for (int i = sleeveCount - 1; i >= 0; --i) {
        // Only a sleeve that has come into view answers; one still to appear shows nothing.
        if (m_revealed < i)
            continue;
        bool invertible = false;
        // Taking the point back into the sleeve's own coordinates lets a plain rectangle test
        // respect the tilt.
        const QPointF local = sleeveTransform(i).inverted(&invertible).map(point);
        if (invertible && faceRect(i, scale).contains(local))
            return i;
    }
    return -1;
}

QRect WelcomeCovers::sleeveBounds(int index) const {
    // For a tilted sleeve this is the upright box around it, rounded outwards to whole pixels, so
    // its corners can lie outside the face.
    return sleeveTransform(index).mapRect(faceRect(index, scaleLength())).toAlignedRect();
}

QString WelcomeCovers::toolTipAt(QPointF point) const {
    const int index = sleeveAt(point);
    if (index < 0)
        return {};
    const Sleeve &sleeve = sleeves()[size_t(index)];
    return sleeve.title + QLatin1Char('\n') + sleeve.connection;
}

bool WelcomeCovers::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            // An ignored tooltip event is passed on to the parent widget, which may show its own.
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), plainToolTip(text), this);
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace lirn
