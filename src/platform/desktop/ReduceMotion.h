#pragma once

#include <QObject>
#include <QPointer>

namespace lirn {

class DesktopPortalSettings;

/// The desktop's wish for less motion: the "enable-animations" setting of the GNOME interface
/// namespace, as the desktop portal settings report it, followed while the application runs.
/// Off (motion allowed) while unknown or where no portal answers. The one source every view
/// reads: the theme owns it.
class ReduceMotion : public QObject {
    Q_OBJECT
public:
    /// The portal may be null: motion stays allowed unless setEnabled() says otherwise.
    explicit ReduceMotion(DesktopPortalSettings *portal, QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    /// Overrides what the desktop says until it next changes (tests, a later in-app preference).
    void setEnabled(bool enabled);

signals:
    void changed(bool enabled);

private:
    void follow();

    QPointer<DesktopPortalSettings> m_portal;
    bool m_enabled = false;
};

} // namespace lirn
