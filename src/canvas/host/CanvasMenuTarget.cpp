/*
 * Keeps the last index given, without checking its range.
 */
#include "canvas/host/CanvasMenuTarget.h"

namespace lirn {

CanvasMenuTarget::CanvasMenuTarget(QObject *parent) : QObject(parent) {}

void CanvasMenuTarget::choose(qint64 index) {
    m_selected = index;
}

} // namespace lirn
