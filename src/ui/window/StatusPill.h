#pragma once

#include "ui/window/PaletteColor.h"

#include <QFrame>

#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace lirn {

class ElidedLabel;
class ProgressSpinner;
class Theme;

/// One line of the status column over the canvas: a mark (spinner, error or status dot), a
/// text of at most two lines (shortened with "…" beyond, whole in its tooltip) and an optional button, on a
/// capsule of the panel colour with a line inside its edge (the accent's for work under way, the hairline for
/// a message). Without a theme it draws in the light colours.
class StatusPill : public QFrame {
    Q_OBJECT
public:
    enum class Mark { working, error, status };

    explicit StatusPill(Theme *theme, QWidget *parent = nullptr);

    /// Shows the pill with this content; an empty button text hides the button.
    void showContent(Mark mark, const QString &text, const QString &buttonText, const QString &buttonToolTip,
                     std::function<void()> action);
    /// The most the pill may be wide; its text wraps within (by default 520 of text and the rest).
    void setWidest(int width);
    QString text() const;
    QToolButton *button() const { return m_button; }
    Mark mark() const { return m_mark; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color(PaletteColor name) const;
    void restyle();
    void fitText(const QString &text);

    Theme *m_theme;
    QHBoxLayout *m_row;
    QLabel *m_dot;
    ProgressSpinner *m_spinner = nullptr;
    ElidedLabel *m_label;
    QToolButton *m_button;
    Mark m_mark = Mark::status;
    int m_widest = QWIDGETSIZE_MAX;
    std::function<void()> m_action;
};

} // namespace lirn
