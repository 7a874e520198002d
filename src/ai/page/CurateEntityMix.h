#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// Which kinds of new items a research or find-similar result may hold.
enum class CurateEntityMix {
    mixed,
    artists,
    albums,
    songs,
};

/// "Mixed", "Artists", "Albums" or "Songs".
QString curateEntityMixRawValue(CurateEntityMix mix);
/// The case whose raw value is exactly the text (case-sensitive); none for any other text.
std::optional<CurateEntityMix> curateEntityMixFromRawValue(const QString &raw);
/// Every case, in declaration order.
const QList<CurateEntityMix> &allCurateEntityMixes();

} // namespace lirn
