/*
 * Builds the fixed-size About window and the texts it shows. The constructor creates the wordmark,
 * version line, update button and legal line as children and stacks them in one centred column,
 * while paintEvent fills the background behind them.
 */
#include "app/AboutWindow.h"

#include "ui/ShellResources.h"
#include "ui/onboarding/OnboardingPalette.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgWidget>
#include <QVBoxLayout>

#ifndef LIRN_VERSION
// Used only when the build defines no version. A definition from the build must be a quoted
// string, because it goes into QStringLiteral.
#define LIRN_VERSION "0.1.0"
#endif
#ifndef LIRN_BUILD_NUMBER
#define LIRN_BUILD_NUMBER "1"
#endif

namespace lirn {

QString AboutWindow::versionText() {
    // Trimmed first, so that a blank definition also gets the fallback: " 1.2 " with an empty
    // build number gives "Version 1.2 (1)".
    const QString version = QStringLiteral(LIRN_VERSION).trimmed();
    const QString build = QStringLiteral(LIRN_BUILD_NUMBER).trimmed();
    return QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("0.1.0") : version) +
           QStringLiteral(" (") + (build.isEmpty() ? QStringLiteral("1") : build) + QStringLiteral(")");
}

QString AboutWindow::legalText() {
    return QStringLiteral("© 2026 The Lirn developers. Apple Music is a trademark of its owner.");
}

AboutWindow::AboutWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    initShellResources();
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QStringLiteral("About Lirn"));
    setFixedSize(320, 248);
    const onboarding::OnboardingPalette colors = onboarding::OnboardingPalette::of(this);

    auto *wordmark = new QSvgWidget(QStringLiteral(":/lirn/images/LirnWordmark.svg"), this);
    const QSize natural = wordmark->sizeHint();
    // Keeps the drawing's proportions at a width of 176. Multiplying before the integer division
    // matters: a natural size of 352 × 100 gives 50, whereas 100 / 352 alone would be 0. A width
    // of zero takes 54 instead of dividing by it.
    const int height = natural.width() > 0 ? 176 * natural.height() / natural.width() : 54;
    wordmark->setFixedSize(176, height);
    wordmark->setAccessibleName(QStringLiteral("Lirn"));

    auto *version = new QLabel(versionText(), this);
    QFont versionFont = version->font();
    versionFont.setPixelSize(12);
    versionFont.setStyleHint(QFont::Monospace); // digits of one width
    version->setFont(versionFont);
    version->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_update = new QPushButton(QStringLiteral("Check for Updates…"), this);
    m_update->setEnabled(false);
    m_update->setToolTip(QStringLiteral("Lirn is updated through your system's packages."));

    auto *legal = new QLabel(legalText(), this);
    QFont legalFont = legal->font();
    legalFont.setPixelSize(11);
    legal->setFont(legalFont);
    legal->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textTertiary.name()));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 34, 0, 20);
    // No automatic spacing, so the gaps are exactly those added below.
    layout->setSpacing(0);
    layout->addWidget(wordmark, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addWidget(version, 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    layout->addWidget(m_update, 0, Qt::AlignHCenter);
    // The stretch takes the spare height and pushes the legal line to the bottom, and the spacing
    // after it keeps at least 18 pixels clear above that line.
    layout->addStretch(1);
    layout->addSpacing(18);
    layout->addWidget(legal, 0, Qt::AlignHCenter);
}

void AboutWindow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), onboarding::OnboardingPalette::of(this).appBackground);
}

} // namespace lirn
