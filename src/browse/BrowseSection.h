#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// The sections of the browse screen's left column.
enum class BrowseSection { discover, albums, shared };

/// "Discover", "On your boards", "Shared influences": the label and page title.
QString rawValue(BrowseSection section);
/// The section whose raw value is exactly this text, or none.
std::optional<BrowseSection> browseSectionFromRaw(const QString &raw);
/// The symbol of the section's picker row.
QString symbolName(BrowseSection section);
QList<BrowseSection> allBrowseSections();

} // namespace lirn
