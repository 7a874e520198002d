#pragma once

#include "store/EvidenceDTO.h"
#include "store/TextIDs.h"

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
    /// A key not read yet.
    static constexpr int kUnread = -3;

    struct Keys {
        int influence = kNone; // normalised name of the influencing artist
        int speaker = kNone;   // normalised name of the speaker
        int source = 0;        // the host, or the canonical link without one, compared exactly
        // Normalised name of the subject. Only a repeated statement is told by it, and a repeat
        // needs the same link first, so it is read when two links meet (subjectKey).
        int subject = kUnread;
        bool directQuote = false;
    };

    /// Every key but the subject's.
    Keys read(const EvidenceDTO &statement) {
        Keys keys;
        keys.influence = influenceKey(statement);
        keys.speaker = speakerKey(statement);
        readSource(statement, keys);
        return keys;
    }
    /// The name keys one at a time, so that a statement left out, or a name just met, costs
    /// no more.
    int influenceKey(const EvidenceDTO &statement) { return nameKey(statement.influencedArtist); }
    int speakerKey(const EvidenceDTO &statement) { return nameKey(statement.speaker); }
    /// The source and whether it is a direct quote.
    void readSource(const EvidenceDTO &statement, Keys &keys);
    /// The subject's key, read once.
    int subjectKey(const EvidenceDTO &statement, Keys &keys) {
        if (keys.subject == kUnread)
            keys.subject = nameKey(statement.subjectArtist);
        return keys.subject;
    }
    /// A cited work's number, works compared ignoring case; read apart from the other keys, as
    /// only the statements of the influences kept need it.
    int workKey(const std::optional<QString> &work);

    /// How many name keys and source keys were handed out: each is below its count.
    qsizetype nameKeyCount() const { return m_names.size(); }
    qsizetype sourceKeyCount() const { return m_sources.size(); }

private:
    int nameKey(const QString &name) {
        const int spelling = m_spellings.id(name);
        // Most spellings were seen before; a new one is keyed out of line, so this stays small.
        return size_t(spelling) < m_keyOfSpelling.size() ? m_keyOfSpelling[spelling] : newNameKey(name);
    }
    static constexpr qsizetype kNameOnStack = 64;

    // The key of a spelling not seen before.
    Q_DECL_COLD_FUNCTION Q_NEVER_INLINE int newNameKey(const QString &name);

    TextIDs m_spellings;
    std::vector<int> m_keyOfSpelling;
    TextIDs m_names; // normalised names
    TextIDs m_sources;
    TextIDs m_works{TextIDs::Match::asciiIgnoringCase};
};

} // namespace lirn
