#pragma once

#include <QLineEdit>

namespace lirn {

class Theme;

/// The one-line field that takes the place of a board's name while it is renamed: plain text
/// on a rounded control fill with an accent border. Return submits; Escape or Ctrl+. cancels.
class BoardsHomeRenameField : public QLineEdit {
    Q_OBJECT
public:
    explicit BoardsHomeRenameField(Theme *theme, QWidget *parent = nullptr);

signals:
    void cancelled();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    Theme *m_theme;
};

} // namespace lirn
