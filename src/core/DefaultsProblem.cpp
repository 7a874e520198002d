/*
 * Maps each settings problem to one fixed sentence for the user.
 */
#include "core/DefaultsProblem.h"

namespace lirn {

QString defaultsProblemText(DefaultsProblem problem) {
    switch (problem) {
    case DefaultsProblem::unreadable:
        return QStringLiteral("Lirn could not read its settings.");
    case DefaultsProblem::damaged:
        return QStringLiteral("Lirn's settings file is damaged.");
    case DefaultsProblem::notWritable:
        return QStringLiteral("Lirn cannot save its settings.");
    case DefaultsProblem::writeFailed:
        return QStringLiteral("Lirn could not save its settings.");
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about a forgotten case.
    return {};
}

} // namespace lirn
