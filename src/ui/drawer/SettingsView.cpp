/*
 * Builds the settings page and keeps its controls in step with the stored values and the music
 * service. The general rows are built first unless the page is for the provider only, and the
 * provider section follows. Controls hold no truth of their own: a click writes to the store or
 * starts a request, and syncGeneral then reads everything back and repaints. Change signals from
 * the store, the service, its library and the theme lead to the same function, so it must stay
 * cheap to repeat and free of side effects on those sources.
 */
#include "ui/drawer/SettingsView.h"

#include "ai/AISettingsStore.h"
#include "core/Defaults.h"
#include "core/Detach.h"
#include "music/MusicService.h"
#include "ui/drawer/AppIconChoice.h"
#include "ui/drawer/DrawerSettingsKeys.h"
#include "ui/drawer/FocusRing.h"
#include "ui/drawer/SettingRowLayout.h"
#include "ui/window/AppAppearance.h"
#include "ui/window/HairlineRule.h"
#include "ui/window/ProgressSpinner.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"
#include "ui/window/WindowPlacement.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lirn {

// The settings store, the music service and the theme may each be null as far as the general rows
// go; values and colours then fall back to fixed defaults.
SettingsView::SettingsView(MusicService *musicService, AISettingsStore *aiSettings, Defaults *defaults,
                           Theme *theme, bool providerOnly, QWidget *parent)
    : QWidget(parent), m_music(musicService), m_ai(aiSettings), m_defaults(defaults), m_theme(theme),
      m_providerOnly(providerOnly) {
    setObjectName(QStringLiteral("settingsView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(0);
    if (!m_providerOnly)
        buildGeneral(column);
    buildProvider(column);
    column->addStretch(1);
    // The sync has to come after the build, since it uses the widgets made there without testing
    // them.
    syncGeneral();
    syncProvider();
    // Colours are baked into style sheets and pixmaps, so a theme change does not reach them by
    // itself. The remembered titles and icons are redone one by one, and the sync functions run
    // again for the rest.
    if (m_theme)
        connect(m_theme, &Theme::changed, this, [this] {
            for (QLabel *label : std::as_const(m_rowTitles))
                styleRowTitle(label);
            for (const auto &[icon, symbol] : std::as_const(m_rowIcons))
                paintRowIcon(icon, symbol);
            syncGeneral();
            syncProvider();
        });
    // Each page shown looks for local servers once, whatever the provider.
    scanLocalServers();
}

SettingsView::~SettingsView() = default;

// Makes one row and records its icon and title for later theme changes. The recorded pointers are
// raw, so a row made here has to live as long as the page, or its entries must be removed with it.
QWidget *SettingsView::settingRow(const QString &symbol, const QString &title, QWidget *trailing) {
    auto *row = new QWidget(this);
    auto *line = new SettingRowLayout(row);
    auto *icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("rowIcon"));
    paintRowIcon(icon, symbol);
    m_rowIcons.append({icon, symbol});
    // One width for every symbol makes all titles start at the same place: 16 plus the row
    // layout's gap of 8 puts them 24 from the edge.
    icon->setFixedWidth(16);
    auto *label = new QLabel(title, row);
    label->setObjectName(QStringLiteral("rowTitle"));
    m_rowTitles.append(label);
    styleRowTitle(label);
    // The control moves from the page to the row, which then owns it and hides or deletes it along
    // with itself.
    trailing->setParent(row);
    line->setParts(icon, label, trailing);
    return row;
}

// The symbol is drawn in its final colour here, so a new colour needs a new pixmap.
void SettingsView::paintRowIcon(QLabel *icon, const QString &symbol) const {
    const QColor secondary = m_theme ? m_theme->color(PaletteColor::textSecondary) : QColor(Qt::gray);
    icon->setPixmap(SymbolImages::pixmap(symbol, secondary, QSize(14, 14)));
}

void SettingsView::styleRowTitle(QLabel *label) const {
    // A style sheet of its own keeps the label from the window's palette: its colour is given.
    const QColor ink = m_theme ? m_theme->color(PaletteColor::textPrimary) : QColor(Qt::black);
    label->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: 500; color: %1;").arg(ink.name(QColor::HexArgb)));
}

// Creates the widgets and their connections only; texts that depend on state, check marks and
// visibility are left to syncGeneral. It must run at most once, because it appends to the member
// lists.
void SettingsView::buildGeneral(QVBoxLayout *column) {
    // Appearance: one segment per choice, stored by raw value.
    auto *segments = new QWidget(this);
    auto *segmentLine = new QHBoxLayout(segments);
    segmentLine->setContentsMargins(0, 0, 0, 0);
    segmentLine->setSpacing(0);
    // Segments are appended in the order of allAppAppearances, and syncGeneral pairs the two lists
    // by index.
    for (AppAppearance appearance : allAppAppearances()) {
        auto *segment = new QPushButton(rawValue(appearance), segments);
        // The style sheet in syncGeneral finds the two end segments by these names.
        segment->setObjectName(QStringLiteral("appearance") + rawValue(appearance));
        segment->setCheckable(true);
        // A checkable button flips its own state on a click, so clicking the chosen segment would
        // leave it unchecked. The sync afterwards restores the mark from the stored value.
        connect(segment, &QPushButton::clicked, this, [this, appearance] {
            if (m_defaults)
                m_defaults->setValue(windowkeys::appearance, rawValue(appearance));
            syncGeneral();
        });
        m_appearanceSegments.append(segment);
        segmentLine->addWidget(segment);
    }
    m_segments = segments;
    column->addWidget(settingRow(QStringLiteral("circle.lefthalf.filled"), tr("Appearance"), segments));

    // App icon: one tile per theme.
    auto *tiles = new QWidget(this);
    auto *tileLine = new QHBoxLayout(tiles);
    tileLine->setContentsMargins(0, 0, 0, 0);
    tileLine->setSpacing(6);
    const QList<AppIconChoice> choices = allAppIconChoices();
    for (int i = 0; i < choices.size(); ++i) {
        auto *tile = new QToolButton(tiles);
        tile->setObjectName(QStringLiteral("iconTile"));
        tile->setAutoRaise(true);
        tile->setCheckable(true);
        // An icon of 24 in a tile of 28 leaves 2 on each side, the width of the border that
        // syncGeneral draws.
        tile->setFixedSize(28, 28);
        tile->setIconSize(QSize(24, 24));
        tile->setIcon(appIconImage(choices.at(i)));
        tile->setToolTip(appIconTitle(choices.at(i)));
        tile->setAccessibleName(appIconTitle(choices.at(i)));
        // The index is captured by value and stands for a place in allAppIconChoices, so tiles and
        // choices have to keep the same order.
        connect(tile, &QToolButton::clicked, this, [this, i] { chooseIcon(i); });
        m_iconTiles.append(tile);
        tileLine->addWidget(tile);
    }
    column->addWidget(settingRow(QStringLiteral("app.dashed"), tr("App icon"), tiles));
    // Stays hidden until a choice could not be passed on to the desktop; chooseIcon sets its text
    // and shows it.
    m_iconNotice = new QLabel(this);
    m_iconNotice->setObjectName(QStringLiteral("iconNotice"));
    m_iconNotice->setWordWrap(true);
    m_iconNotice->hide();
    column->addWidget(m_iconNotice);

    // Apple Music: "Connect", or the connected menu.
    m_musicControl = new QWidget(this);
    auto *musicLine = new QHBoxLayout(m_musicControl);
    musicLine->setContentsMargins(0, 0, 0, 0);
    m_connect = new QPushButton(tr("Connect"), m_musicControl);
    m_connect->setObjectName(QStringLiteral("connectMusic"));
    m_connect->setFlat(true);
    // The click does not wait for the answer. The row changes when the service's signals reach
    // syncGeneral.
    connect(m_connect, &QPushButton::clicked, this, [this] {
        if (m_music) {
            detach(m_music->requestAuthorization());
        }
    });
    m_musicMenu = new QToolButton(m_musicControl);
    m_musicMenu->setObjectName(QStringLiteral("musicMenu"));
    m_musicMenu->setPopupMode(QToolButton::InstantPopup);
    m_musicMenu->setAutoRaise(true);
    auto *menu = new QMenu(m_musicMenu);
    // This has to stay the menu's first action, since syncGeneral disables the first one while an
    // import runs.
    QAction *refresh = menu->addAction(tr("Refresh Library"));
    refresh->setObjectName(QStringLiteral("refreshLibrary"));
    connect(refresh, &QAction::triggered, this, [this] {
        if (m_music) {
            detach(m_music->library()->importLibrary());
        }
    });
    QAction *renew = menu->addAction(tr("Renew Access"));
    connect(renew, &QAction::triggered, this, [this] {
        if (m_music) {
            detach(m_music->requestAuthorization());
        }
    });
    m_musicMenu->setMenu(menu);
    keepMenuInsideWindow(menu);
    // While the library is imported, a small turning indicator stands before the menu.
    if (m_theme) {
        // Made only when there is a theme to colour it, so syncGeneral tests the pointer before
        // using it.
        m_importSpinner = new ProgressSpinner(m_theme, 10, m_musicControl);
        m_importSpinner->setObjectName(QStringLiteral("importSpinner"));
        musicLine->addWidget(m_importSpinner);
    }
    musicLine->addWidget(m_connect);
    musicLine->addWidget(m_musicMenu);
    column->addWidget(settingRow(QStringLiteral("music.note"), tr("Apple Music"), m_musicControl));
    m_libraryStatus = new QLabel(this);
    m_libraryStatus->setObjectName(QStringLiteral("libraryStatus"));
    // The text can contain names of failed requests. As plain text, characters such as < are shown
    // and not read as markup.
    m_libraryStatus->setTextFormat(Qt::PlainText);
    m_libraryStatus->setWordWrap(true);
    column->addWidget(m_libraryStatus);

    auto *divider = new HairlineRule(m_theme, this);
    divider->setObjectName(QStringLiteral("generalDivider"));
    column->addSpacing(7);
    column->addWidget(divider);
    column->addSpacing(7);

    // Also catches changes made to these two values outside this page. Other keys are ignored, so
    // they cause no needless restyling.
    if (m_defaults)
        connect(m_defaults, &Defaults::changed, this, [this](const QString &key) {
            if (key == windowkeys::appearance || key == DrawerSettingsKeys::appIcon)
                syncGeneral();
        });
    if (m_music) {
        // The signals share one member pointer type, which is what lets a single loop connect
        // them. With the page as context, the connections end when it is destroyed.
        for (auto signal :
             {&MusicService::authorizationStatusChanged, &MusicService::canPlayCatalogContentChanged})
            connect(m_music, signal, this, [this] { syncGeneral(); });
        for (auto signal :
             {&MusicLibrary::isLoadingLibraryChanged, &MusicLibrary::failedLibraryRequestsChanged,
              &MusicLibrary::importStageChanged, &MusicLibrary::importCountsChanged})
            connect(m_music->library(), signal, this, [this] { syncGeneral(); });
    }
}

// The index comes from a tile and must lie within allAppIconChoices, because at() does no
// recovery. The value is stored before the desktop is told, so a failure there does not lose the
// choice.
void SettingsView::chooseIcon(int index) {
    const AppIconChoice choice = allAppIconChoices().at(index);
    if (m_defaults)
        m_defaults->setValue(DrawerSettingsKeys::appIcon, rawValue(choice));
    const bool told = applyAppIcon(choice, true, m_defaults);
    // The choice is stored either way; the desktop's launcher follows once the helper hears of it.
    m_iconNotice->setText(told ? QString()
                               : tr("The icon is saved, but the desktop could not be told: the launcher "
                                    "shows it after the next sign-in."));
    // A later success hides the notice again.
    m_iconNotice->setVisible(!told);
    // Resets the check marks from the store, which also undoes the clicked tile's own toggle when
    // it was already chosen.
    syncGeneral();
}

// Reads the whole state anew at each call, so callers need not say what changed.
void SettingsView::syncGeneral() {
    // A provider-only page never ran buildGeneral, so the widgets used below do not exist there.
    if (m_providerOnly)
        return;
    const QString appearance = m_defaults
                                   ? m_defaults->string(windowkeys::appearance, QStringLiteral("System"))
                                   : QStringLiteral("System");
    const QList<AppAppearance> appearances = allAppAppearances();
    // A stored value that matches no appearance leaves all segments unchecked.
    for (int i = 0; i < m_appearanceSegments.size(); ++i)
        m_appearanceSegments.at(i)->setChecked(rawValue(appearances.at(i)) == appearance);
    // A compact segmented control: the platform's push buttons are far wider than their words
    // and would make the row wider than the drawer.
    const auto hex = [this](PaletteColor colour, QColor fallback) {
        return (m_theme ? m_theme->color(colour) : fallback).name(QColor::HexArgb);
    };
    // Segments drop their left border so that neighbours share one line, and the System segment
    // gets it back. Corners are rounded on System and Dark by name, so the control looks whole
    // only while these two are the first and the last segment. The arguments fill %1 to %6 in
    // order, and %3 is used more than once.
    m_segments->setStyleSheet(
        QStringLiteral("QPushButton { font-size: 12px; padding: 3px 9px; color: %1; background: %2;"
                       " border: 1px solid %3; border-left: none; }"
                       "QPushButton:checked { color: %4; background: %5; }"
                       "QPushButton:focus { border-color: %6; }"
                       "QPushButton#appearanceSystem { border-left: 1px solid %3;"
                       " border-top-left-radius: 6px; border-bottom-left-radius: 6px; }"
                       "QPushButton#appearanceDark { border-top-right-radius: 6px;"
                       " border-bottom-right-radius: 6px; }")
            .arg(hex(PaletteColor::textPrimary, Qt::black),
                 hex(PaletteColor::controlFill, QColor(240, 242, 246)),
                 hex(PaletteColor::hairlineStrong, Qt::gray),
                 hex(PaletteColor::accentInk, QColor(0, 109, 163)),
                 hex(PaletteColor::accentWash, QColor(0, 143, 213, 28)),
                 hex(PaletteColor::accent, QColor(0, 143, 213))));
    // The default is the same for a missing value and a missing store, so one tile is marked
    // before the user has ever chosen.
    const QString icon =
        m_defaults ? m_defaults->string(DrawerSettingsKeys::appIcon, QStringLiteral("obsidianHalation"))
                   : QStringLiteral("obsidianHalation");
    const QList<AppIconChoice> choices = allAppIconChoices();
    const QColor accent = m_theme ? m_theme->color(PaletteColor::accent) : QColor(0, 143, 213);
    for (int i = 0; i < m_iconTiles.size(); ++i) {
        const bool selected = rawValue(choices.at(i)) == icon;
        m_iconTiles.at(i)->setChecked(selected);
        // The chosen tile wears the accent; the one the keyboard is on, a wash behind it and,
        // when not chosen, a quieter ring.
        const QString focused =
            QStringLiteral("QToolButton:focus { background: %1; border-radius: 7px; }")
                .arg(m_theme ? m_theme->color(PaletteColor::accentWash).name(QColor::HexArgb)
                             : QStringLiteral("#1c008fd5"));
        // The unchosen tile has a transparent border of the same 2 pixels, so marking it moves
        // nothing. The focus rule comes last and sets only a background, which leaves the chosen
        // tile's border in place. Its fallback #1c008fd5 is alpha 28 with 0, 143, 213, the same
        // wash as the segments use.
        m_iconTiles.at(i)->setStyleSheet(
            (selected ? QStringLiteral("QToolButton { border: 2px solid %1; border-radius: 7px; }")
                            .arg(accent.name(QColor::HexArgb))
                      : QStringLiteral("QToolButton { border: 2px solid transparent; border-radius: 7px; }"
                                       "QToolButton:focus { border-color: %1; }")
                            .arg(accent.name(QColor::HexArgb))) +
            focused);
    }
    // A borderless button's words take the page's tint.
    ringOnKeyboardFocus(m_connect, accent,
                        m_theme ? m_theme->color(PaletteColor::accentInk) : QColor(0, 109, 163));

    // Without a service both values are false, so the page shows the Connect button and no menu.
    const bool authorized = m_music && m_music->isAuthorized();
    const bool loading = m_music && m_music->library()->isLoadingLibrary();
    m_connect->setVisible(!authorized);
    m_musicMenu->setVisible(authorized);
    if (m_importSpinner)
        m_importSpinner->setVisible(authorized && loading);
    if (m_music) {
        // Being authorized does not prove that playback works, so the menu's text makes the
        // difference visible.
        m_musicMenu->setText(m_music->canPlayCatalogContent() ? tr("Connected") : tr("Playback unverified"));
        // Keeps a second import from being started from this menu while one is running.
        m_musicMenu->menu()->actions().first()->setEnabled(!loading);
    }
    QString status;
    // A running import takes precedence over earlier failures. Loading is true only when the
    // service exists, so this branch needs no null test. Two failed requests named A and B would
    // read "Could not refresh A, B."
    if (loading)
        status = m_music->library()->libraryStatusText();
    else if (m_music && !m_music->library()->failedLibraryRequests().isEmpty())
        status = tr("Could not refresh ") +
                 m_music->library()->failedLibraryRequests().join(QStringLiteral(", ")) + QStringLiteral(".");
    const QColor secondary = m_theme ? m_theme->color(PaletteColor::textSecondary) : QColor(Qt::gray);
    m_libraryStatus->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11px;").arg(secondary.name(QColor::HexArgb)));
    m_libraryStatus->setText(status);
    // An empty status hides the label, so it takes up no height between the row and the divider.
    m_libraryStatus->setVisible(!status.isEmpty());
}

} // namespace lirn
