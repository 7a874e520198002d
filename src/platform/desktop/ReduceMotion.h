#pragma once

#include <QDBusVariant>
#include <QObject>

namespace lirn {

/// The desktop's wish for less motion: the desktop portal's "enable-animations" setting of the
/// GNOME interface namespace, read once and followed while the application runs. Off (motion
/// allowed) while unknown or where no portal answers.
class ReduceMotion : public QObject {
    Q_OBJECT
public:
    explicit ReduceMotion(QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    /// Overrides what the desktop says (for tests and for a later in-app preference).
    void setEnabled(bool enabled);

signals:
    void changed(bool enabled);

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void readPortal();

    bool m_enabled = false;
};

} // namespace lirn
