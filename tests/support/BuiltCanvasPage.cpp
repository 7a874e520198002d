/*
 * Finds the built canvas page by probing for its index.html, first under LIRN_BINARY_DIR, then
 * under LIRN_SOURCE_DIR.
 */
#include "support/BuiltCanvasPage.h"

#include <QFile>

namespace lirn::test {

QString builtCanvasPageRoot() {
    const QString binary = qEnvironmentVariable("LIRN_BINARY_DIR");
    // Without the empty check, an unset variable would probe "/bin" at the filesystem root.
    if (!binary.isEmpty() && QFile::exists(binary + QStringLiteral("/bin/CanvasWeb/index.html")))
        return binary + QStringLiteral("/bin");
    const QString source = qEnvironmentVariable("LIRN_SOURCE_DIR");
    if (!source.isEmpty() && QFile::exists(source + QStringLiteral("/canvas-web/dist/index.html")))
        return source + QStringLiteral("/canvas-web/dist");
    return {};
}

} // namespace lirn::test
