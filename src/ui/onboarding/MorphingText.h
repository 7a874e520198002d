#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractAnimation;

namespace lirn {

/// One line of text whose changes are animated letter by letter: letters found in the old and
/// the new text (by letter and occurrence) glide to their new places, the others rise out or in.
/// With reduced motion the text simply changes.
class MorphingText : public QWidget {
    Q_OBJECT
public:
    /// One displayed letter: its identity ("<letter>#<earlier occurrences>") and the letter.
    struct Token {
        QString id;
        QString text;
        bool operator==(const Token &) const = default;
    };
    /// The tokens of a text, one per character as the user sees it (grapheme clusters).
    static QList<Token> tokens(const QString &text);

    explicit MorphingText(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setReduceMotion(bool reduceMotion);
    bool isAnimating() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Placed {
        Token token;
        qreal x = 0;
    };
    QList<Placed> layout(const QString &text) const;

    QString m_text;
    QString m_previous;
    bool m_reduceMotion = false;
    qreal m_progress = 1;
    QPointer<QAbstractAnimation> m_animation;
};

} // namespace lirn
