#pragma once

#include <QWidget>

class QTimer;

namespace lirn {

class Theme;

/// A small indeterminate progress indicator: an arc in the secondary text colour that turns
/// while it is shown.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(Theme *theme, int size = 12, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Theme *m_theme;
    QTimer *m_timer;
    int m_angle = 0;
};

} // namespace lirn
