#pragma once

#include <QFrame>

#include <functional>

namespace lirn {

/// A plain panel that stands where a screen that is not built yet will be: its title, an
/// honest line saying so, and optional buttons for what does work there.
class PlaceholderPanel : public QFrame {
    Q_OBJECT
public:
    PlaceholderPanel(const QString &title, const QString &text, QWidget *parent = nullptr);
    /// Adds a push button under the text.
    void addAction(const QString &text, std::function<void()> action);
};

} // namespace lirn
