#pragma once

#include <QWidget>

class QTimer;

namespace lirn {

class Theme;

/// "Loading tracks…" with a small spinner, shown only once loading has taken 0.35 s, so that
/// a quick load never flashes it. A new instance starts hidden again; it keeps its room in
/// the layout while hidden.
class DelayedTrackProgress : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 350;

    explicit DelayedTrackProgress(Theme *theme, QWidget *parent = nullptr);

    /// The line has become visible.
    bool isShown() const { return m_shown; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void reveal();

    QWidget *m_content;
    QTimer *m_delay;
    bool m_shown = false;
};

} // namespace lirn
