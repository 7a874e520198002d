#pragma once

namespace lirn {

/// Whether a modal alert can be shown to a person: a widgets application on a platform with a real
/// screen. On the offscreen and minimal platforms a modal alert would wait forever.
bool canShowModalAlerts();

} // namespace lirn
