#pragma once

#include <QDateTime>
#include <QUuid>

namespace lirn {

/// The marker of the one-time knowledge import: a knowledge store holding one has been filled.
struct KnowledgeImport {
    QUuid id;
    QDateTime completed;
};

} // namespace lirn
