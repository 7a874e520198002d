/*
 * Holds the out-of-line constructor and destructor of the abstract runner.
 */
#include "canvas/host/JavaScriptRunner.h"

namespace lirn {

JavaScriptRunner::JavaScriptRunner(QObject *parent) : QObject(parent) {}

JavaScriptRunner::~JavaScriptRunner() = default;

} // namespace lirn
