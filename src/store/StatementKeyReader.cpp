/*
 * Gives the texts of statements small numbers, so that equal keys stand for matching texts. Names
 * go through two tables: the exact spelling first, then the normalised name, so normalising is
 * paid for once per spelling.
 */
#include "store/StatementKeyReader.h"

#include "core/AsciiText.h"
#include "core/NameKeys.h"

namespace lirn {

void StatementKeyReader::readSource(const EvidenceDTO &statement, Keys &keys) {
    keys.source =
        m_sources.id(statement.sourceHost.isEmpty() ? statement.canonicalSourceURL : statement.sourceHost);
    static constexpr QStringView kDirectQuote = u"direct_quote";
    keys.directQuote = TextIDs::equalExact(statement.directness, kDirectQuote);
}

int StatementKeyReader::newNameKey(const QString &name) {
    int id = kNone;
    if (name.size() <= kNameOnStack && isAscii(name)) {
        // Most names are short and plain: keyed without a string of their own.
        char16_t key[kNameOnStack];
        const qsizetype size = normaliseAsciiName(name, key);
        if (size > 0)
            id = m_names.id(QStringView(key, size));
    } else if (const QString key = normaliseName(name); !key.isEmpty()) {
        id = m_names.id(key);
    }
    // Appended even when the key is kNone: the list is indexed by spelling number, and a skipped
    // entry would shift every later one.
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
