#include "canvas/CanvasTask.h"

namespace lirn {

CanvasTask::CanvasTask(QObject *parent) : QObject(parent) {}

void CanvasTask::cancel() {
    m_token.cancel();
}

bool CanvasTask::isCancelled() const {
    return m_token.isCancelled();
}

bool CanvasTask::isFinished() const {
    return m_finished;
}

CancelToken CanvasTask::token() const {
    return m_token;
}

void CanvasTask::markFinished() {
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}

} // namespace lirn
