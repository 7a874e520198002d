#pragma once

#include <QTemporaryDir>

namespace lirn::test {

/// Points the XDG data, cache and config homes at a fresh temporary folder for one test's life.
class TempXdg {
public:
    TempXdg();
    ~TempXdg();
    QString root() const { return m_dir.path(); }
    QString dataHome() const;
    QString cacheHome() const;
    QString configHome() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[3];
};

} // namespace lirn::test
