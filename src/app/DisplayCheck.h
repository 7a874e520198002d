#pragma once

#include <QProcessEnvironment>

namespace lirn {

/// Whether a window can be shown with this environment: the platform named by QT_QPA_PLATFORM
/// (any of a ";" list) is one that needs no server or its server is named (DISPLAY for xcb,
/// WAYLAND_DISPLAY for wayland); with no platform named, either server variable will do.
/// Checked before QApplication exists, which would abort the process without a display.
bool displayAvailable(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

} // namespace lirn
