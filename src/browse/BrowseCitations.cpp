/*
 * Finds the evidence rows that cite a record, lowering each list's works once and reusing them for
 * every further record asked about. citing() gets the prepared works from worksOf() and compares
 * lowered texts where both sides are ASCII, else it asks the record itself.
 */
#include "browse/BrowseCitations.h"

#include "core/AsciiText.h"

#include <algorithm>

namespace lirn {

const std::vector<BrowseCitations::Work> &BrowseCitations::worksOf(const QList<EvidenceDTO> &rows) {
    // The key is the address and length of the list's data, which undetached copies share. The
    // list must stay alive too, since another one at a reused address would match its entry.
    const std::pair<const EvidenceDTO *, qsizetype> shared{rows.constData(), rows.size()};
    auto it = m_works.constFind(shared);
    if (it != m_works.cend())
        return *it;
    std::vector<Work> works(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const std::optional<QString> &work = rows.at(i).artistWork;
        Work &entry = works[size_t(i)];
        entry.present = work && !work->isEmpty();
        entry.plain = entry.present && isAscii(*work);
        if (entry.plain)
            entry.lowered = lowerAscii(*work);
    }
    return *m_works.insert(shared, std::move(works));
}

QList<qsizetype> BrowseCitations::citing(const BrowseRecord &record, const QList<EvidenceDTO> &rows) {
    const std::vector<Work> &works = worksOf(rows);
    // A single non-ASCII title or song sends the whole record through isCitedBy().
    const bool plainTitles =
        isAscii(record.title) && std::all_of(record.songs.cbegin(), record.songs.cend(),
                                             [](const QString &song) { return isAscii(song); });
    QStringList titles;
    if (plainTitles) {
        titles.reserve(record.songs.size() + 1);
        titles.append(lowerAscii(record.title));
        for (const QString &song : record.songs)
            titles.append(lowerAscii(song));
    }
    QList<qsizetype> order;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Work &work = works[size_t(i)];
        if (!work.present)
            continue;
        const bool cites =
            work.plain && plainTitles ? titles.contains(work.lowered) : record.isCitedBy(rows.at(i));
        if (cites)
            order.append(i);
    }
    return order;
}

} // namespace lirn
