#pragma once

#include "core/Defaults.h"
#include "support/TempXdg.h"
#include "ui/window/Theme.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QString>
#include <QTest>

namespace lirn::test {

/// Rows of the two appearances, each named as its raw value ("appearance").
inline void addAppearances() {
    QTest::addColumn<QString>("appearance");
    QTest::newRow("Light") << QStringLiteral("Light");
    QTest::newRow("Dark") << QStringLiteral("Dark");
}

/// Rows of the appearance a view is made in ("from") and the one in force when it is looked at
/// ("to"): light, dark, and a change from light to dark in between, named by `change`.
inline void addAppearanceChanges(const char *change) {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("light") << QStringLiteral("Light") << QStringLiteral("Light");
    QTest::newRow("dark") << QStringLiteral("Dark") << QStringLiteral("Dark");
    QTest::newRow(change) << QStringLiteral("Light") << QStringLiteral("Dark");
}

/// A theme that follows "lirn.appearance" in defaults of its own, chosen as given.
struct ChosenAppearance {
    TempXdg xdg;
    Defaults defaults{xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf")};
    Theme theme{&defaults, nullptr};

    explicit ChosenAppearance(const QString &appearance) { choose(appearance); }
    void choose(const QString &appearance) { defaults.setValue(windowkeys::appearance, appearance); }
};

} // namespace lirn::test
