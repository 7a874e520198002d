#pragma once

#include <QLabel>

namespace lirn {

/// A single-line label that shortens its text with "…" at the end when it is given less room
/// than the text needs; the whole text is then its tooltip. It asks for the room of the whole
/// text, so a layout shortens it only when there is none.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_full;
};

} // namespace lirn
