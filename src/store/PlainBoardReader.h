#pragma once

#include "store/BoardMusicCard.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace lirn {

/// Reads a board document that is plain JSON, in one pass, straight from its UTF-16 text.
///
/// Every function returns false as soon as the text leaves the form whose reading by
/// QJsonDocument is certain: strict JSON, without a byte order mark, lone surrogates, control
/// characters in strings, escapes QJsonDocument reads loosely, escapes in keys, a repeated key
/// among those read, numbers it might refuse or whose sign of zero might differ, or deep
/// nesting. Such a text is handed to QJsonDocument, so the result is the same either way.
class PlainBoardReader {
public:
    explicit PlainBoardReader(QStringView text) : m_at(text.utf16()), m_end(text.utf16() + text.size()) {}

    /// False when the text is not plain; else `cards` holds the verdict.
    bool read(std::optional<QList<BoardMusicCard>> &cards);

private:
    /// A string as scanned: a view of the document when it has no escapes, else its decoded text.
    struct ScannedString {
        QStringView plain;
        QString decoded;
        bool escaped = false;

        QStringView text() const { return escaped ? QStringView(decoded) : plain; }
        QString toString() const { return escaped ? decoded : plain.toString(); }
    };

    static constexpr int kMaximumDepth = 256;

    char16_t peek() const { return m_at < m_end ? *m_at : u'\0'; }

    void skipSpace() {
        while (m_at < m_end && (*m_at == u' ' || *m_at == u'\n' || *m_at == u'\r' || *m_at == u'\t'))
            ++m_at;
    }

    bool expect(char16_t c) {
        skipSpace();
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    /// The members of an object whose "{" was read, through `member(key)` which reads the value.
    template <typename Member> bool readMembers(Member &&member);
    /// The elements of an array whose "[" was read, through `element()` which reads one.
    template <typename Element> bool readElements(Element &&element);

    bool readNodes(QList<BoardMusicCard> &cards, bool &onlyObjects);

    bool readNode(QList<BoardMusicCard> &cards);

    bool readData(BoardMusicCard &card);

    bool readLiteral(QStringView word);

    bool skipValue(int depth);

    /// What a one-letter escape stands for; 0 for "u" and for letters JSON has no escape for.
    static char16_t escapedCharacter(char16_t letter);

    static int hexValue(char16_t c) {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    }

    /// A string whose opening quote is next.
    bool readString(ScannedString &out);

    /// One character of a string other than a quote or backslash: no control character, and a
    /// surrogate only as half of a pair.
    bool plainUnit(const char16_t *&at) const {
        const char16_t c = *at;
        if (c < 0x20)
            return false;
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c > 0xDBFF || m_end - at < 2 || at[1] < 0xDC00 || at[1] > 0xDFFF)
                return false;
            at += 2;
            return true;
        }
        ++at;
        return true;
    }

    /// A number in strict JSON form; its value (as QJsonValue::toDouble() gives it) when asked.
    bool readNumber(double *value);

    const char16_t *m_at;
    const char16_t *m_end;
};

} // namespace lirn
