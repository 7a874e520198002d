/*
 * Gives the abstract music source its out-of-line constructor and destructor.
 */
#include "canvas/CanvasMusicSource.h"

namespace lirn {

CanvasMusicSource::CanvasMusicSource(QObject *parent) : QObject(parent) {}

CanvasMusicSource::~CanvasMusicSource() = default;

} // namespace lirn
