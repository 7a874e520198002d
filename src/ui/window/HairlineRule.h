#pragma once

#include <QWidget>

namespace lirn {

class Theme;

/// A divider one pixel tall across its width, in the theme's hairline colour, following a change
/// of appearance. Without a theme it takes the palette's mid colour.
class HairlineRule : public QWidget {
    Q_OBJECT
public:
    HairlineRule(Theme *theme, QWidget *parent);

    QSize sizeHint() const override { return {0, 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Theme *m_theme;
};

} // namespace lirn
