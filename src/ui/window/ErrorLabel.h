#pragma once

#include <QLabel>

namespace lirn {

/// A word-wrapped plain-text line that says what went wrong, in a red that stays readable on the
/// surface it sits on: a deeper red on a light window, a lighter one on a dark window, following
/// a change of appearance.
class ErrorLabel : public QLabel {
    Q_OBJECT
public:
    explicit ErrorLabel(QWidget *parent);

    /// The red for text on a surface of the given colour.
    static QColor inkOn(const QColor &surface);

protected:
    void changeEvent(QEvent *event) override;

private:
    void followSurface();
};

} // namespace lirn
