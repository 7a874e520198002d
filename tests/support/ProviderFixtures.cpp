/*
 * Reads a JSON fixture from the source tree that LIRN_SOURCE_DIR names and wraps its bytes as a
 * canned response; a file that cannot be opened aborts the test process.
 */
#include "support/ProviderFixtures.h"

#include <QFile>

namespace lirn::test {

CannedResponse providerFixture(const QString &name, int status) {
    QFile file(qEnvironmentVariable("LIRN_SOURCE_DIR") +
               QStringLiteral("/tests/support/fixtures/providers/") + name + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing provider fixture %s", qPrintable(name));
    return CannedResponse::jsonText(file.readAll(), status);
}

} // namespace lirn::test
