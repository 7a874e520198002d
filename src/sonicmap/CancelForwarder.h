#pragma once

#include "core/CancelToken.h"

#include <QTimer>

namespace lirn {

/// Cancels `to` soon after `from` is cancelled, for as long as it lives: lets a group of
/// requests be stopped on its own or together with the work it belongs to.
class CancelForwarder {
public:
    CancelForwarder(CancelToken from, CancelToken to);

private:
    QTimer m_timer;
};

} // namespace lirn
