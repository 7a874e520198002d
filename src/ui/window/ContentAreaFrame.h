#pragma once

#include <QWidget>

namespace lirn {

class Theme;

/// The frame laid over the content area: its corners rounded (radius 11) in the window's
/// chrome colour and a hairline border inside its edge. Takes no input.
class ContentAreaFrame : public QWidget {
    Q_OBJECT
public:
    ContentAreaFrame(Theme *theme, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Theme *m_theme;
};

} // namespace lirn
