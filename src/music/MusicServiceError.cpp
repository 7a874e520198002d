/*
 * Builds the not-found error from an item's name and turns it into the sentence shown to the user.
 */
#include "music/MusicServiceError.h"

namespace lirn {

MusicServiceError MusicServiceError::itemNotFound(const QString &name) {
    return MusicServiceError(Code::itemNotFound, name);
}

QString MusicServiceError::errorDescription() const {
    switch (m_code) {
    case Code::itemNotFound:
        return QStringLiteral("Could not locate \"%1\" in Apple Music.").arg(m_name);
    }
    return {};
}

} // namespace lirn
