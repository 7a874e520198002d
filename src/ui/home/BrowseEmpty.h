#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace lirn {

class Theme;

/// The centred message a page shows when it has nothing to list: a title, a line of detail at
/// most 330 wide and, when given, a prominent button. It follows the theme's appearance; a null
/// theme draws in the light colours.
class BrowseEmpty : public QWidget {
    Q_OBJECT
public:
    /// One empty state: what it says and what its button does.
    struct Content {
        QString title;
        QString detail;
        std::optional<QString> action;
        std::function<void()> perform;
    };

    BrowseEmpty(Theme *theme, QWidget *parent = nullptr);

    void setContent(const Content &content);
    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; }
    QPushButton *actionButton() const { return m_action; }

private:
    void restyle();

    Theme *m_theme;
    QLabel *m_title;
    QLabel *m_detail;
    QPushButton *m_action;
    std::function<void()> m_perform;
};

} // namespace lirn
