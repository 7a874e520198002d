#include "DockTileHelper.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QSvgRenderer>

namespace {

const int pngSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};
// Where an icon that was there before ours is kept, to be put back for the default theme.
const QString keptSuffix = QStringLiteral(".before-lirn-docktile");
// The icon's name, the application's desktop id. The manifest names it too: a manifest left by
// a helper that installed the icon under another name must not pass the user's own icon of
// this name for ours, which would then be overwritten without being kept aside.
const QString iconName = QStringLiteral("fm.lirn.Lirn");
const QString manifestName = QStringLiteral(".fm.lirn.Lirn-docktile-installed");

QString resourceFor(const QString &raw) {
    if (raw == QLatin1String("cobaltShutter"))
        return QStringLiteral(":/tiles/lirn-icon-cobalt-shutter.svg");
    if (raw == QLatin1String("reededGlass"))
        return QStringLiteral(":/tiles/lirn-icon-reeded-glass.svg");
    if (raw == QLatin1String("studioWhite"))
        return QStringLiteral(":/tiles/lirn-icon-studio-white.svg");
    return {};
}

QStringList iconFiles(const QString &theme) {
    QStringList files{QStringLiteral("%1/scalable/apps/%2.svg").arg(theme, iconName)};
    for (int size : pngSizes)
        files.append(QStringLiteral("%1/%2x%2/apps/%3.png").arg(theme).arg(size).arg(iconName));
    return files;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

QString DockTileHelper::applicationID() {
    return QStringLiteral("fm.lirn.macos");
}

QStringList DockTileHelper::knownRawValues() {
    return {QStringLiteral("obsidianHalation"), QStringLiteral("cobaltShutter"),
            QStringLiteral("reededGlass"), QStringLiteral("studioWhite")};
}

DockTileHelper::DockTileHelper(QObject *parent) : QObject(parent) {
    m_pending.setSingleShot(true);
    m_pending.setInterval(250);
    connect(&m_pending, &QTimer::timeout, this, &DockTileHelper::applyStoredChoice);
}

QString DockTileHelper::settingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Lirn/Lirn.conf");
}

QString DockTileHelper::iconThemeFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/icons/hicolor");
}

bool DockTileHelper::listen() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.connect(QString(), QStringLiteral("/fm/lirn/macos"), applicationID(),
                                            QStringLiteral("DockTileIconChanged"), this, SLOT(iconChanged()));
}

void DockTileHelper::iconChanged() {
    // The signal carries nothing: only the stored choice counts. Any session-bus client can
    // send it, so a flood of them must not become a flood of installs.
    if (!m_pending.isActive())
        m_pending.start();
}

QString DockTileHelper::applyStoredChoice() {
    // A fresh reader each time, so the file is read as it is now.
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    const QVariant stored = settings.value(QStringLiteral("lirn.appIcon"));
    const QString raw = stored.typeId() == QMetaType::QString ? stored.toString() : QString();
    const QString wanted =
        knownRawValues().contains(raw) && raw != knownRawValues().first() ? raw : QString();
    if (alreadyShown(wanted))
        return wanted;
    QString shown;
    // A theme that cannot be installed in full falls back to the application's own icon.
    if (!wanted.isEmpty() && install(wanted))
        shown = wanted;
    else
        removeInstalled();
    refreshIconCache();
    m_shown = shown;
    emit applied(shown);
    return shown;
}

bool DockTileHelper::alreadyShown(const QString &raw) const {
    if (m_shown != raw)
        return false;
    // The manifest names the theme installed; someone may have removed or replaced it since.
    QFile manifest(iconThemeFolder() + QLatin1Char('/') + manifestName);
    if (raw.isEmpty())
        return !manifest.exists();
    return manifest.open(QIODevice::ReadOnly) && manifest.readAll() == raw.toUtf8();
}

bool DockTileHelper::install(const QString &raw) {
    QFile source(resourceFor(raw));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray svg = source.readAll();
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return false;
    const QString theme = iconThemeFolder();
    const QString manifest = theme + QLatin1Char('/') + manifestName;
    const bool oursAlready = QFileInfo::exists(manifest);
    // The manifest comes first: whatever happens below, removeInstalled() can undo it, so an
    // install that stops half-way never leaves the user's own icon set aside for good.
    if (!writeFile(manifest, raw.toUtf8()))
        return false;
    const QStringList files = iconFiles(theme);
    for (int i = 0; i < files.size(); ++i) {
        const QString &path = files.at(i);
        // An icon of the user's own (a home-folder install of Lirn, say) is kept aside, not lost.
        if (!oursAlready && QFileInfo::exists(path) && !QFileInfo::exists(path + keptSuffix))
            QFile::rename(path, path + keptSuffix);
        QByteArray bytes = svg;
        if (i > 0) {
            const int size = pngSizes[i - 1];
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
            painter.end();
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            bytes = png;
        }
        if (!writeFile(path, bytes))
            return false;
    }
    return true;
}

void DockTileHelper::removeInstalled() {
    const QString theme = iconThemeFolder();
    const QString manifest = theme + QLatin1Char('/') + manifestName;
    if (!QFileInfo::exists(manifest))
        return;
    for (const QString &path : iconFiles(theme)) {
        QFile::remove(path);
        if (QFileInfo::exists(path + keptSuffix))
            QFile::rename(path + keptSuffix, path);
    }
    QFile::remove(manifest);
}

void DockTileHelper::refreshIconCache() {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gtk-update-icon-cache"));
    const QString theme = iconThemeFolder();
    if (tool.isEmpty() || !QFileInfo(theme).isDir())
        return;
    QProcess::execute(tool, {QStringLiteral("-f"), QStringLiteral("-t"), QStringLiteral("-q"), theme});
}
