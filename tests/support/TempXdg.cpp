/*
 * Redirects three XDG variables to subfolders of a temporary directory and puts the earlier values
 * back on destruction. The environment belongs to the whole process, so nested instances must go
 * in reverse order.
 */
#include "support/TempXdg.h"

#include <QDir>
#include <QStandardPaths>

namespace lirn::test {

namespace {
const char *const kVars[3] = {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"};
const char *const kDirs[3] = {"data", "cache", "config"};
} // namespace

TempXdg::TempXdg() {
    // In test mode QStandardPaths uses its own test folders and ignores the variables set below.
    QStandardPaths::setTestModeEnabled(false);
    for (int i = 0; i < 3; ++i) {
        m_saved[i] = qgetenv(kVars[i]);
        const QString path = m_dir.path() + QLatin1Char('/') + QLatin1String(kDirs[i]);
        QDir().mkpath(path);
        qputenv(kVars[i], path.toLocal8Bit());
    }
}

TempXdg::~TempXdg() {
    for (int i = 0; i < 3; ++i) {
        // A null array means the variable was unset before, which differs from set but empty.
        if (m_saved[i].isNull())
            qunsetenv(kVars[i]);
        else
            qputenv(kVars[i], m_saved[i]);
    }
}

QString TempXdg::dataHome() const {
    return m_dir.path() + QStringLiteral("/data");
}
QString TempXdg::cacheHome() const {
    return m_dir.path() + QStringLiteral("/cache");
}
QString TempXdg::configHome() const {
    return m_dir.path() + QStringLiteral("/config");
}

} // namespace lirn::test
