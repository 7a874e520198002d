#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

/// Keeps the desktop's launcher icon for Lirn in the icon theme chosen in Lirn. It knows only
/// what the two programs share: the key "lirn.appIcon" in Lirn's settings file, its four raw
/// values, and the session-bus signal "<application id>.DockTileIconChanged". On each signal
/// (and at start) it reads the choice again and installs that theme's icon as the user's
/// "fm.lirn.Lirn" icon (the desktop entry's icon name) in the hicolor theme under the XDG data
/// home, or, for the default theme or a value it does not know, takes its own icon away so the
/// application's icon shows again. Signals that come in a burst are handled once, and a choice
/// that did not change since the last application installs nothing.
class DockTileHelper : public QObject {
    Q_OBJECT
public:
    /// The application id of Lirn, the signal's interface.
    static QString applicationID();
    /// The raw values, default first.
    static QStringList knownRawValues();

    explicit DockTileHelper(QObject *parent = nullptr);

    /// Listens for the signal on the session bus; false without a bus.
    bool listen();
    /// Reads the choice and brings the installed icon in line with it. Returns the raw value
    /// shown, or "" when the application's own icon shows. Emits applied() only when it
    /// changed the installed icon (or at the first call).
    QString applyStoredChoice();

    /// "<XDG config home>/Lirn/Lirn.conf".
    static QString settingsFilePath();
    /// "<XDG data home>/icons/hicolor".
    static QString iconThemeFolder();

signals:
    /// After each change of the installed icon (raw value, or "" for the application's own icon).
    void applied(const QString &rawValue);

private slots:
    void iconChanged();

private:
    /// Whether the icons of this choice are in place as the last application left them.
    bool alreadyShown(const QString &rawValue) const;
    bool install(const QString &rawValue);
    void removeInstalled();
    void refreshIconCache();

    // Waits a moment after a signal, so that a burst of them is one application.
    QTimer m_pending;
    std::optional<QString> m_shown;
};
