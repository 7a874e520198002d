#pragma once

#include <QWidget>

namespace lirn {

class Theme;

/// A divider one pixel tall across its width, in the theme's hairline colour, following a change
/// of appearance (without a theme, the light appearance's).
class HairlineRule : public QWidget {
    Q_OBJECT
public:
    HairlineRule(const Theme *theme, QWidget *parent);

    QSize sizeHint() const override { return {0, 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme *m_theme;
};

} // namespace lirn
