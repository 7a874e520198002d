#pragma once

#include <QAbstractButton>
#include <QIcon>

namespace lirn {

/// The onboarding's primary button: a white semibold label on a blue gradient capsule with a
/// soft glow; pressed, it dims and (unless motion is reduced) shrinks a little.
class SetupActionButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SetupActionButton(QWidget *parent = nullptr);

    void setReduceMotion(bool reduceMotion) { m_reduceMotion = reduceMotion; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    bool m_reduceMotion = false;
};

} // namespace lirn
