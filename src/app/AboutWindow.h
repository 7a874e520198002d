#pragma once

#include <QWidget>

class QPushButton;

namespace lirn {

/// The About window: wordmark, version line, "Check for Updates…" (always disabled: there is no
/// update framework on this platform) and the legal line, at a fixed 320 × 248.
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);

    /// "Version <short version> (<build>)", from the application's version and build number.
    static QString versionText();
    /// The legal notice shown at the bottom.
    static QString legalText();
    QPushButton *updateButton() const { return m_update; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *m_update = nullptr;
};

} // namespace lirn
