#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>

class QWidget;

namespace lirn {

/// Takes the system title bar and frame off a window and stands in for them: a press within a
/// few pixels of an edge or corner hands the window to the window manager's resize
/// (startSystemResize), and the pointer shows the matching cursor there. Moving by the title
/// bar and its buttons belong to the tab bar (TopTabBarView).
class TitleBarChrome : public QObject {
    Q_OBJECT
public:
    /// Width of the band along each edge that resizes.
    static constexpr int resizeMargin = 6;

    /// Makes the window frameless and watches it; the chrome is a child of the window.
    explicit TitleBarChrome(QWidget *window);
    ~TitleBarChrome() override;

    /// The edges a point of a window of that size lies on (none inside the margin).
    static Qt::Edges edgesAt(QPoint pos, QSize size, int margin = resizeMargin);

signals:
    /// A resize from these edges was handed to the window manager (accepted is its answer).
    void resizeStarted(Qt::Edges edges, bool accepted);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setEdgeCursor(Qt::Edges edges);

    QPointer<QWidget> m_window;
    Qt::Edges m_cursorEdges;
};

} // namespace lirn
