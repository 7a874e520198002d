/*
 * Swaps a secret for a fixed marker by exact, case-sensitive match.
 */
#include "platform/network/SecretScrub.h"

namespace lirn {

QString withoutSecret(QString text, const QString &secret) {
    if (secret.size() >= 4)
        text.replace(secret, QStringLiteral("[API key]"));
    return text;
}

} // namespace lirn
