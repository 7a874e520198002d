#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;

namespace lirn {

/// One line of the status column over the canvas: a mark (spinner, error or status dot), a
/// text of at most two lines and an optional button.
class StatusPill : public QFrame {
    Q_OBJECT
public:
    enum class Mark { working, error, status };

    explicit StatusPill(QWidget *parent = nullptr);

    /// Shows the pill with this content; an empty button text hides the button.
    void showContent(Mark mark, const QString &text, const QString &buttonText, const QString &buttonToolTip,
                     std::function<void()> action);
    QString text() const;
    QToolButton *button() const { return m_button; }
    Mark mark() const { return m_mark; }

private:
    QLabel *m_dot;
    QLabel *m_label;
    QToolButton *m_button;
    Mark m_mark = Mark::status;
    std::function<void()> m_action;
};

} // namespace lirn
