#pragma once

#include <QLabel>

namespace lirn {

/// A label that shortens its text with "…" at the end when it is given less room than the text
/// needs; the whole text is then its tooltip. It asks for the room of the whole text on one
/// line, so a layout shortens it only when there is none. Single-line unless given more lines,
/// which it then fills word by word before it shortens the last.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return m_full; }
    /// How many lines the text may take (1 unless set).
    void setMaximumLines(int lines);
    /// For messages of the form "what: why" on more than one line: when the whole does not fit,
    /// what follows the last ": " stays whole and the part before it is shortened instead (as
    /// long as the reason alone leaves room for a word of it).
    void setKeepsReason(bool keeps);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    /// The text as shown in that width; `cut` tells whether anything of it was left out.
    QString shortened(int width, bool *cut) const;
    /// The text broken into lines as a wrapping label breaks them.
    QStringList wrapped(const QString &text, int width) const;
    /// The text with its reason kept whole; empty when that does not fit.
    QString shortenedBeforeReason(int width) const;

    QString m_full;
    int m_lines = 1;
    bool m_keepsReason = false;
};

} // namespace lirn
