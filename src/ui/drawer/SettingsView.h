#pragma once

#include "ai/DetectedLocalServer.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace lirn {

class AISettingsStore;
class Defaults;
class ErrorLabel;
class MusicService;
class Theme;

/// The settings page: appearance, app icon and the Apple Music connection (left out with
/// providerOnly), then the AI provider group (provider, model, local server and endpoint,
/// API key). Every control writes straight into the user defaults or the AI settings store,
/// which persist each change; the page keeps only view state, which starts afresh each time
/// it is made. Definitions: SettingsView.cpp (frame, general rows), SettingsView_Provider.cpp,
/// SettingsView_LocalServers.cpp, SettingsView_Keyboard.cpp.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    SettingsView(MusicService *musicService, AISettingsStore *aiSettings, Defaults *defaults, Theme *theme,
                 bool providerOnly, QWidget *parent = nullptr);
    ~SettingsView() override;

    bool editingKey() const { return m_editingKey; }
    bool showKey() const { return m_showKey; }
    bool editingModel() const { return m_editingModel; }
    const QList<DetectedLocalServer> &detectedLocal() const { return m_detectedLocal; }
    bool scanningLocal() const { return m_scanningLocal; }

    /// The detected server the endpoint points at (by its port), else the first one.
    std::optional<DetectedLocalServer> currentLocalServer() const;
    /// The model menu's entries.
    QStringList modelOptions() const;
    /// Switches to a local server: provider, endpoint and its first model.
    void useLocalServer(const DetectedLocalServer &server);
    /// Looks for local servers (the detector's ports are settings).
    void scanLocalServers();
    /// The key row's button: opens or closes the key editor.
    void toggleKeyEditor();
    /// The control that makes the provider usable: a local server's address while it has none,
    /// else the API key's.
    QWidget *configurationControl() const;
    /// The short label of the provider menu ("Google Gemini", …).
    static QString providerShortLabel(int providerIndex);

    /// The key button's text as shown now ("Add Key", "Done", "••••••", …).
    QString keyButtonText() const;
    /// The endpoint's problem as shown under the field; empty when it is usable.
    QString endpointProblemText() const;
    /// The keychain failure as shown under the key row; empty when there is none.
    QString keychainErrorText() const;

signals:
    void scanFinished();

private:
    void buildGeneral(QVBoxLayout *column);
    void buildProvider(QVBoxLayout *column);
    QWidget *settingRow(const QString &symbol, const QString &title, QWidget *trailing);
    void styleRowTitle(QLabel *label) const;
    void paintRowIcon(QLabel *icon, const QString &symbol) const;
    void syncGeneral();
    void syncProvider();
    void providerChanged();
    /// One scan for local servers; adoptServer: then take the found server's endpoint and model.
    void startScan(bool adoptServer);
    void chooseIcon(int index);

    /// Where the keyboard was in the page before the provider group is drawn again.
    struct KeyboardSpot {
        bool inside = false;
        QPointer<QWidget> widget;
        /// The server whose chip has it (or whose use-local hint has it).
        QString serverID;
    };
    KeyboardSpot keyboardSpot() const;
    /// Hands the keyboard on when the control that had it went; definitions in
    /// SettingsView_Keyboard.cpp.
    void keepKeyboard(const KeyboardSpot &spot);
    /// Puts the server chips between the model and the rescan button in the Tab order.
    void orderChips(QWidget *rescan);

    MusicService *m_music;
    AISettingsStore *m_ai;
    Defaults *m_defaults;
    Theme *m_theme;
    bool m_providerOnly;
    bool m_editingKey = false;
    bool m_showKey = false;
    bool m_editingModel = false;
    QList<DetectedLocalServer> m_detectedLocal;
    bool m_scanningLocal = false;
    int m_scanGeneration = 0;

    QList<QLabel *> m_rowTitles;
    /// Each row's symbol and its name, drawn again when the appearance changes.
    QList<std::pair<QLabel *, QString>> m_rowIcons;
    // General group.
    QWidget *m_segments = nullptr;
    QList<QPushButton *> m_appearanceSegments;
    QList<QToolButton *> m_iconTiles;
    QLabel *m_iconNotice = nullptr;
    QWidget *m_musicControl = nullptr;
    QPushButton *m_connect = nullptr;
    QToolButton *m_musicMenu = nullptr;
    QWidget *m_importSpinner = nullptr;
    QLabel *m_libraryStatus = nullptr;
    // Provider group.
    QToolButton *m_providerMenu = nullptr;
    QToolButton *m_modelMenu = nullptr;
    QLineEdit *m_modelField = nullptr;
    QWidget *m_localBlock = nullptr;
    QLabel *m_localStatus = nullptr;
    QWidget *m_chips = nullptr;
    QLineEdit *m_endpoint = nullptr;
    QLabel *m_endpointProblem = nullptr;
    QPushButton *m_useLocal = nullptr;
    QWidget *m_keyRow = nullptr;
    QPushButton *m_keyButton = nullptr;
    QWidget *m_keyEditor = nullptr;
    QLineEdit *m_keyField = nullptr;
    QPushButton *m_reveal = nullptr;
    QLineEdit *m_providerOnlyKey = nullptr;
    ErrorLabel *m_keychainError = nullptr;
};

} // namespace lirn
