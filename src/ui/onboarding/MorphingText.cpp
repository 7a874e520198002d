/*
 * Draws one centred line of text and morphs it when it changes: letters found in both texts slide
 * to their new places, the others fade out upwards or in from below. setText keeps the old text
 * and animates m_progress from 0 to 1, and paintEvent lays out both texts and pairs their letters
 * by token id.
 */
#include "ui/onboarding/MorphingText.h"

#include "ui/onboarding/OnboardingMotion.h"

#include <QHash>
#include <QSet>

#include <QAbstractAnimation>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace lirn {

QList<MorphingText::Token> MorphingText::tokens(const QString &text) {
    QList<Token> result;
    QHash<QString, int> seen;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Steps by grapheme, so a letter with its combining accent stays whole.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        const QString letter = text.mid(start, end - start);
        const int n = seen.value(letter, 0);
        seen.insert(letter, n + 1);
        // The running number keeps repeated letters apart: "Hello" gives H#0, e#0, l#0, l#1, o#0,
        // so the second l pairs with the second l of the other text.
        result.append(Token{letter + QLatin1Char('#') + QString::number(n), letter});
        start = end;
    }
    return result;
}

MorphingText::MorphingText(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void MorphingText::setText(const QString &text) {
    if (text == m_text)
        return;
    // A change during a morph starts from the resting layout of the text that was on its way in.
    m_previous = m_text;
    m_text = text;
    updateGeometry();
    delete m_animation.data();
    m_progress = 0;
    m_animation = onboarding::animateValue(this, 0, 1, Motion::spring(0.42, 0.84), 0,
                                           m_reduceMotion || !isVisible(), [this](double progress) {
                                               m_progress = progress;
                                               update();
                                           });
    update();
}

void MorphingText::setReduceMotion(bool reduceMotion) {
    m_reduceMotion = reduceMotion;
    if (reduceMotion && m_animation) {
        delete m_animation.data();
        m_progress = 1;
        update();
    }
}

bool MorphingText::isAnimating() const {
    // The guarded pointer turns null when the animation is deleted, so its existence is the only
    // sign of a morph.
    return !m_animation.isNull();
}

QSize MorphingText::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The 14 extra pixels leave 7 above and below the centred line, enough for the 6 that letters
    // travel.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 4,
                 int(std::ceil(metrics.height())) + 14);
}

QList<MorphingText::Placed> MorphingText::layout(const QString &text) const {
    const QFontMetricsF metrics(font());
    const qreal width = metrics.horizontalAdvance(text);
    qreal x = (this->width() - width) / 2;
    QList<Placed> placed;
    for (const Token &token : tokens(text)) {
        placed.append(Placed{token, x});
        x += metrics.horizontalAdvance(token.text);
    }
    return placed;
}

void MorphingText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    if (!isAnimating() || m_reduceMotion) {
        painter.drawText(QPointF((width() - metrics.horizontalAdvance(m_text)) / 2, baseline), m_text);
        return;
    }
    const QList<Placed> before = layout(m_previous);
    const QList<Placed> after = layout(m_text);
    QHash<QString, qreal> oldPlaces;
    for (const Placed &p : before)
        oldPlaces.insert(p.token.id, p.x);
    QSet<QString> newIDs;
    for (const Placed &p : after)
        newIDs.insert(p.token.id);
    const qreal t = m_progress;
    auto drawLetter = [&](const QString &letter, qreal x, qreal dy, qreal scale, qreal opacity) {
        painter.save();
        painter.setOpacity(opacity);
        const qreal w = metrics.horizontalAdvance(letter);
        // The origin moves to the letter's middle on the baseline, so scaling shrinks it in place
        // instead of towards its left edge.
        painter.translate(x + w / 2, baseline + dy);
        painter.scale(scale, scale);
        painter.drawText(QPointF(-w / 2, 0), letter);
        painter.restore();
    };
    for (const Placed &p : before)
        if (!newIDs.contains(p.token.id)) // leaving: rises out
            drawLetter(p.token.text, p.x, -6 * t, 1 - 0.15 * t, std::clamp(1 - t, 0.0, 1.0));
    for (const Placed &p : after) {
        if (const auto old = oldPlaces.constFind(p.token.id); old != oldPlaces.cend())
            drawLetter(p.token.text, *old + (p.x - *old) * t, 0, 1, 1);
        else // entering: rises in from below
            drawLetter(p.token.text, p.x, 6 * (1 - t), 0.85 + 0.15 * t, std::clamp(t, 0.0, 1.0));
    }
}

} // namespace lirn
