#pragma once

#include <QString>

namespace lirn {

/// The application's id on the session bus and in the names it shares with its helpers.
QString lirnApplicationID();

/// Tells the dock tile helper that the icon choice changed: a signal on the session bus named
/// "<application id>.DockTileIconChanged" (interface = the application id), carrying nothing.
/// One blocking bus call follows, so the signal has left before a quick exit. False when there
/// is no session bus or the signal could not be sent.
bool sendDockTileIconChanged();

} // namespace lirn
