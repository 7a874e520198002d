#pragma once

#include "store/EvidenceDTO.h"
#include "store/TextIDs.h"

#include <QHash>

#include <cstdint>
#include <vector>

namespace lirn {

/// Reads the texts of statements that ranking compares into small numbers, once per statement,
/// so grouping, dropping repeats and counting compare numbers instead of texts.
class StatementKeyReader {
public:
    /// A name without letters or digits; an absent or empty work.
    static constexpr int kNone = -1;
    /// A work with code units from 0x80 up, which only a full comparison ignoring case can match.
    static constexpr int kUnicodeWork = -2;

    struct Keys {
        int influence = kNone; // normalised name of the influencing artist
        int subject = kNone;   // normalised name of the subject
        int speaker = kNone;   // normalised name of the speaker
        int source = 0;        // the host, or the canonical link without one, compared exactly
        int media = 0;         // compared exactly
        bool directQuote = false;
        std::uint64_t linkHash = 0; // of the lowercased canonical link
    };

    Keys read(const EvidenceDTO &statement);
    /// A cited work's number, works compared ignoring case; read apart from the other keys, as
    /// only the statements of the influences kept need it.
    int workKey(const std::optional<QString> &work);

    /// Whether two canonical links are equal once lowercased.
    static bool sameLoweredLink(QStringView a, QStringView b);

private:
    int nameKey(const QString &name);
    // The key of a spelling not seen before.
    Q_DECL_COLD_FUNCTION Q_NEVER_INLINE int newNameKey(const QString &name);

    TextIDs m_spellings;
    std::vector<int> m_keyOfSpelling;
    QHash<QString, int> m_nameKeys;
    TextIDs m_sources;
    TextIDs m_media;
    TextIDs m_works{TextIDs::Match::asciiIgnoringCase};
};

} // namespace lirn
