#pragma once

#include <QList>
#include <QPointer>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace lirn {

/// Ends every request of a network manager whose owner is going away, then lets the manager go.
///
/// Coroutines waiting on a reply are resumed by a queued call aimed at that reply, so aborting
/// alone wakes them only at the next turn of the event loop; when the owner goes at exit there
/// is none, and the waiting frames (with all they hold) would never end. The queued calls are
/// therefore delivered here, at once: each waiting request ends as cancelled before this returns.
/// The manager itself is deleted later, after the replies the woken coroutines let go.
void closeNetworkAccess(std::unique_ptr<QNetworkAccessManager> &network);

/// Aborts the replies and delivers, at once, the wake-ups of the coroutines waiting on them, as
/// closeNetworkAccess() does for a whole manager.
void endReplies(const QList<QPointer<QNetworkReply>> &replies);

} // namespace lirn
