#pragma once

#include "browse/BrowseArtist.h"
#include "browse/BrowseRecord.h"
#include "store/EvidenceDTO.h"
#include "ui/home/BrowsePageHooks.h"

#include <QHash>
#include <QWidget>

#include <optional>

namespace lirn {

class BrowseSourceLink;

/// One cited connection of an album record: the cited artist (with portrait when the
/// collection knows it) and what the evidence is "On", its context, and a last line of writer
/// and publication buttons and the source link. Used inline by the album page and per row by
/// the connections panel.
///
/// Reports through the hooks: onOpenArtist (cited artist, or the record's artist, with the
/// record to come back to) and onOpenCredit (kind "author" or "publisher").
class BrowseConnectionRow : public QWidget {
    Q_OBJECT
public:
    /// artists: the collection's artists by name key, for the portrait.
    BrowseConnectionRow(const EvidenceDTO &evidence, const BrowseRecord &record,
                        const QHash<QString, BrowseArtist> &artists, const BrowsePageServices &services,
                        const BrowsePageHooks &hooks, QWidget *parent = nullptr);

    /// The authors joined with ", ", the publisher (else the host) and the year, the non-empty
    /// ones joined with " · ".
    static QString creditLine(const EvidenceDTO &evidence);
    /// The source link's label: its title, else the credit line, else "Source".
    static QString sourceLabel(const EvidenceDTO &evidence);

    /// The source link, when the evidence has a public one.
    BrowseSourceLink *sourceLink() const { return m_sourceLink; }

private:
    BrowseSourceLink *m_sourceLink = nullptr;
};

} // namespace lirn
