#pragma once

#include <QDialog>
#include <QPalette>
#include <QPointer>
#include <QUrl>
#include <QWebEngineView>

#include <optional>

class QLabel;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;

namespace lirn::signin {

class WebSignInReceiver;

/// Runs the service's web sign-in in a web view: a small page of ours loads the sign-in script
/// from scriptURL, configures it with the developer token and asks it to authorize; the
/// sign-in opens its own pop-up window, which this dialog shows, and the token it hands back
/// arrives through the web channel. Nothing is kept after the dialog closes (private profile).
class WebSignInDialog : public QDialog {
    Q_OBJECT
public:
    WebSignInDialog(QUrl scriptURL, QString developerToken, QWidget *parent = nullptr);
    ~WebSignInDialog() override;

    /// The token once the sign-in succeeded.
    const std::optional<QString> &musicUserToken() const { return m_musicUserToken; }
    /// The last failure shown in the dialog (empty when none).
    QString errorText() const;
    QWebEngineView *view() const { return m_view; }
    /// The sign-in's pop-up while it is open.
    QWebEngineView *popup() const { return m_popup; }

    /// The page our view shows around the sign-in script, in the window's text and background
    /// colours.
    static QString pageSource(const QUrl &scriptURL, const QPalette &colors);

signals:
    void musicUserTokenReceived();
    void popupOpened();

private:
    void openPopup(QWebEngineNewWindowRequest &request);
    void showFailure(const QString &message);

    QWebEngineProfile *m_profile = nullptr;
    QWebEngineView *m_view = nullptr;
    QPointer<QWebEngineView> m_popup;
    WebSignInReceiver *m_receiver = nullptr;
    QLabel *m_status = nullptr;
    std::optional<QString> m_musicUserToken;
};

} // namespace lirn::signin
