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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    QString shortened(int width) const;

    QString m_full;
    int m_lines = 1;
};

} // namespace lirn
