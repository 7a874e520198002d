#include "store/StatementKeyReader.h"

#include "core/AsciiText.h"
#include "core/NameKeys.h"

namespace lirn {

StatementKeyReader::Keys StatementKeyReader::read(const EvidenceDTO &statement) {
    Keys keys;
    keys.influence = nameKey(statement.influencedArtist);
    keys.subject = nameKey(statement.subjectArtist);
    keys.speaker = nameKey(statement.speaker);
    keys.source =
        m_sources.id(statement.sourceHost.isEmpty() ? statement.canonicalSourceURL : statement.sourceHost);
    keys.media = m_media.id(statement.mediaType);
    keys.directQuote = statement.directness == QLatin1String("direct_quote");
    // Lowering plain ASCII only folds A-Z. Any other link is lowered first; folding A-Z again
    // leaves a lowered text as it is, so both kinds hash alike.
    bool ascii = false;
    keys.linkHash = TextIDs::foldedHash(statement.canonicalSourceURL, &ascii);
    if (!ascii)
        keys.linkHash = TextIDs::foldedHash(statement.canonicalSourceURL.toLower());
    return keys;
}

bool StatementKeyReader::sameLoweredLink(QStringView a, QStringView b) {
    if (TextIDs::equalFolded(a, b))
        return true;
    // Outside ASCII, other units lower to A-Z and a-z (a Kelvin sign to k).
    return (!isAscii(a) || !isAscii(b)) && a.toString().toLower() == b.toString().toLower();
}

int StatementKeyReader::nameKey(const QString &name) {
    const int spelling = m_spellings.id(name);
    // Most spellings were seen before; a new one is keyed out of line, so this stays small.
    return size_t(spelling) < m_keyOfSpelling.size() ? m_keyOfSpelling[spelling] : newNameKey(name);
}

int StatementKeyReader::newNameKey(const QString &name) {
    const QString key = normaliseName(name);
    int id = kNone;
    if (!key.isEmpty()) {
        auto found = m_nameKeys.constFind(key);
        if (found == m_nameKeys.cend())
            found = m_nameKeys.insert(key, int(m_nameKeys.size()));
        id = *found;
    }
    m_keyOfSpelling.push_back(id);
    return id;
}

int StatementKeyReader::workKey(const std::optional<QString> &work) {
    if (!work || work->isEmpty())
        return kNone;
    const int id = m_works.id(*work);
    return id == TextIDs::kNotASCII ? kUnicodeWork : id;
}

} // namespace lirn
