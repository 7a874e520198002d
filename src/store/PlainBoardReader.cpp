/*
 * Pulls the music cards out of a board's JSON text by recursive descent, with one cursor, m_at,
 * shared by the methods. read() walks the root's members to the nodes array, readNode() and
 * readData() fill one card at a time, and skipValue() checks the syntax of what is not wanted. A
 * value is read from its first character, and the cursor is left just past its last, which the
 * separator handling relies on. A false return passes straight up and leaves the cursor wherever
 * it stood, so a reader serves for one read() call.
 */
#include "store/PlainBoardReader.h"

#include <QByteArray>

#include <array>
#include <iterator>
#include <utility>

namespace lirn {

// Calls member with the cursor on the value's first character; member must consume exactly that
// value, even for a key it ignores. An empty object ends before the loop, so a trailing comma, as
// in {"a":1,}, fails on the brace where a key's quote is due.
template <typename Member> bool PlainBoardReader::readMembers(Member &&member) {
    skipSpace();
    if (peek() == u'}') {
        ++m_at;
        return true;
    }
    for (;;) {
        skipSpace();
        ScannedString key;
        if (peek() != u'"' || !readString(key) || key.escaped || !expect(u':'))
            return false;
        skipSpace();
        if (!member(key.plain))
            return false;
        skipSpace();
        if (peek() == u',') {
            ++m_at;
            continue;
        }
        return expect(u'}');
    }
}

// As with members, element must consume exactly one value. [1,] fails because element then meets
// "]", which starts no value.
template <typename Element> bool PlainBoardReader::readElements(Element &&element) {
    skipSpace();
    if (peek() == u']') {
        ++m_at;
        return true;
    }
    for (;;) {
        skipSpace();
        if (!element())
            return false;
        skipSpace();
        if (peek() == u',') {
            ++m_at;
            continue;
        }
        return expect(u']');
    }
}

// False leaves cards untouched. True with an empty optional means that nodes is absent, is not an
// array or holds a non-object; true with a list, possibly empty, means that its elements were all
// objects.
bool PlainBoardReader::read(std::optional<QList<BoardMusicCard>> &cards) {
    skipSpace();
    if (m_at == m_end || *m_at != u'{')
        return false;
    ++m_at;
    bool nodesSeen = false;
    std::optional<QList<BoardMusicCard>> found;
    const bool read = readMembers([&](QStringView key) {
        if (key != u"nodes")
            return skipValue(1);
        if (nodesSeen)
            return false;
        nodesSeen = true;
        if (peek() != u'[')
            return skipValue(1);
        QList<BoardMusicCard> list;
        bool onlyObjects = true;
        if (!readNodes(list, onlyObjects))
            return false;
        if (onlyObjects)
            found = std::move(list);
        return true;
    });
    if (!read)
        return false;
    skipSpace();
    if (m_at != m_end)
        return false;
    cards = std::move(found);
    return true;
}

bool PlainBoardReader::readNodes(QList<BoardMusicCard> &cards, bool &onlyObjects) {
    ++m_at; // "["
    return readElements([&] {
        if (peek() == u'{')
            return readNode(cards);
        // A non-object spoils the list, but reading goes on, because a syntax error further along
        // must still make the result false.
        onlyObjects = false;
        return skipValue(2);
    });
}

bool PlainBoardReader::readNode(QList<BoardMusicCard> &cards) {
    ++m_at; // "{"
    bool typeSeen = false;
    bool dataSeen = false;
    bool isMusic = false;
    bool hasData = false;
    BoardMusicCard card;
    const bool read = readMembers([&](QStringView key) {
        if (key == u"type") {
            if (std::exchange(typeSeen, true))
                return false;
            if (peek() != u'"')
                return skipValue(3);
            ScannedString type;
            if (!readString(type))
                return false;
            isMusic = type.text() == u"music";
            return true;
        }
        if (key == u"data") {
            if (std::exchange(dataSeen, true))
                return false;
            if (peek() != u'{')
                return skipValue(3);
            hasData = true;
            return readData(card);
        }
        return skipValue(3);
    });
    // Decided only once the object has closed, since data may come before type. A node that fails
    // this test is dropped without spoiling the list.
    if (read && isMusic && hasData)
        cards.append(std::move(card));
    return read;
}

bool PlainBoardReader::readData(BoardMusicCard &card) {
    ++m_at; // "{"
    struct StringKey {
        QStringView key;
        std::optional<QString> BoardMusicCard::*field;
    };
    const std::array<StringKey, 6> strings{{{u"kind", &BoardMusicCard::kind},
                                            {u"title", &BoardMusicCard::title},
                                            {u"subtitle", &BoardMusicCard::subtitle},
                                            {u"artworkUrl", &BoardMusicCard::artworkURL},
                                            {u"musicKitId", &BoardMusicCard::musicKitID},
                                            {u"albumTitle", &BoardMusicCard::albumTitle}}};
    // Bits of the keys met: the six strings, then the two numbers, then "isPlaceholder".
    unsigned seen = 0;
    return readMembers([&](QStringView key) {
        for (size_t i = 0; i < strings.size(); ++i) {
            if (key != strings[i].key)
                continue;
            const unsigned bit = 1u << i;
            // For example, title has index 1 and so bit 2. A second title fails here even if the
            // first was null and left the field unset, because the bit is set before the value's
            // type is looked at.
            if (seen & bit)
                return false;
            seen |= bit;
            if (peek() != u'"')
                return skipValue(4);
            ScannedString text;
            if (!readString(text))
                return false;
            card.*strings[i].field = text.toString();
            return true;
        }
        const bool isYear = key == u"releaseYear";
        if (isYear || key == u"durationSeconds") {
            const unsigned bit = isYear ? 1u << 6 : 1u << 7;
            if (seen & bit)
                return false;
            seen |= bit;
            const char16_t c = peek();
            // A value of another type, such as a year in quotes, is skipped and leaves the field
            // alone instead of failing the read.
            if (c != u'-' && !(c >= u'0' && c <= u'9'))
                return skipValue(4);
            double value = 0;
            if (!readNumber(&value))
                return false;
            (isYear ? card.releaseYear : card.durationSeconds) = value;
            return true;
        }
        if (key == u"isPlaceholder") {
            if (seen & (1u << 8))
                return false;
            seen |= 1u << 8;
            if (peek() == u't') {
                if (!readLiteral(u"true"))
                    return false;
                card.isPlaceholder = true;
                return true;
            }
            return skipValue(4);
        }
        return skipValue(4);
    });
}

// What follows the word is not checked here: in "truex" the x is refused by the caller, which
// expects a comma or a closing bracket.
bool PlainBoardReader::readLiteral(QStringView word) {
    if (m_end - m_at < word.size() || QStringView(m_at, word.size()) != word)
        return false;
    m_at += word.size();
    return true;
}

// The depth is the value's own nesting level: 1 for the root's members, 2 for elements of nodes, 3
// for a node's members, 4 for those of data. This bounds the recursion: an array at level 256 may
// be empty, but an element in it would be at 257 and fails.
bool PlainBoardReader::skipValue(int depth) {
    if (depth > kMaximumDepth)
        return false;
    switch (peek()) {
    case u'{':
        ++m_at;
        return readMembers([&](QStringView) { return skipValue(depth + 1); });
    case u'[':
        ++m_at;
        return readElements([&] { return skipValue(depth + 1); });
    case u'"': {
        ScannedString text;
        return readString(text);
    }
    case u't':
        return readLiteral(u"true");
    case u'f':
        return readLiteral(u"false");
    case u'n':
        return readLiteral(u"null");
    default:
        return readNumber(nullptr);
    }
}

char16_t PlainBoardReader::escapedCharacter(char16_t letter) {
    constexpr char16_t pairs[] = u"\"\"\\\\//b\bf\fn\nr\rt\t";
    // Letters sit at even places, each followed by its character: "n" at 10 gives the newline at
    // 11. The bound keeps the array's closing null from being taken as a letter.
    for (size_t i = 0; i + 1 < std::size(pairs); i += 2)
        if (pairs[i] == letter)
            return pairs[i + 1];
    return 0;
}

// Text without escapes is returned as a view, with no copy. The first backslash switches to the
// second loop, which starts from the text already passed and appends to a decoded copy. The cursor
// moves past the closing quote only on success.
bool PlainBoardReader::readString(ScannedString &out) {
    const char16_t *start = ++m_at;
    const char16_t *at = start;
    for (;;) {
        // Most characters need no more than this test.
        while (at < m_end && *at >= 0x20 && *at != u'"' && *at != u'\\' && (*at < 0xD800 || *at > 0xDFFF))
            ++at;
        if (at == m_end)
            return false;
        const char16_t c = *at;
        if (c == u'"' || c == u'\\')
            break;
        if (!plainUnit(at))
            return false;
    }
    if (*at == u'"') {
        out.plain = QStringView(start, at - start);
        m_at = at + 1;
        return true;
    }
    out.escaped = true;
    out.decoded = QStringView(start, at - start).toString();
    for (;;) {
        if (at == m_end)
            return false;
        const char16_t c = *at;
        if (c == u'"')
            break;
        if (c != u'\\') {
            const char16_t *unit = at;
            if (!plainUnit(at))
                return false;
            out.decoded.append(QStringView(unit, at - unit));
            continue;
        }
        if (m_end - at < 2)
            return false;
        const char16_t escape = at[1];
        at += 2;
        if (const char16_t plain = escapedCharacter(escape)) {
            out.decoded.append(QChar(plain));
            continue;
        }
        if (escape != u'u' || m_end - at < 4)
            return false;
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(at[i]);
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
        // An escaped surrogate is left to QJsonDocument.
        if (value >= 0xD800 && value <= 0xDFFF)
            return false;
        out.decoded.append(QChar(char16_t(value)));
        at += 4;
    }
    m_at = at + 1;
    return true;
}

bool PlainBoardReader::readNumber(double *value) {
    const char16_t *start = m_at;
    const char16_t *at = m_at;
    const auto digits = [&] {
        const char16_t *from = at;
        while (at < m_end && *at >= u'0' && *at <= u'9')
            ++at;
        return at - from;
    };
    if (at < m_end && *at == u'-')
        ++at;
    const char16_t *integerStart = at;
    const qsizetype integerDigits = digits();
    // A lone 0 is allowed, but 07 is refused, as is a minus sign with no digit after it.
    if (integerDigits == 0 || (integerDigits > 1 && *integerStart == u'0'))
        return false;
    // Eighteen digits always fit a qint64, while nineteen may overflow it, so longer integers take
    // the text conversion below.
    bool simple = integerDigits <= 18;
    if (at < m_end && *at == u'.') {
        ++at;
        if (digits() == 0)
            return false;
        simple = false;
    }
    if (at < m_end && (*at == u'e' || *at == u'E')) {
        ++at;
        if (at < m_end && (*at == u'+' || *at == u'-'))
            ++at;
        if (digits() == 0)
            return false;
        simple = false;
    }
    m_at = at;
    if (simple) {
        // Below 10^18 the integer is exact, and its double is the text's nearest double.
        if (value) {
            qint64 n = 0;
            // For -12 the loop starts after the sign and n runs 1, 12; the sign is applied at the
            // end.
            for (const char16_t *p = integerStart; p < at; ++p)
                n = n * 10 + (*p - u'0');
            *value = double(*start == u'-' ? -n : n);
        }
        return true;
    }
    // QJsonDocument refuses a document with a number toDouble() refuses (out of range);
    // a zero might keep or lose its sign there.
    QByteArray text(at - start, Qt::Uninitialized);
    // Narrowing loses nothing, as the scan above accepted only ASCII digits, signs, the point and
    // the exponent letter.
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = char(start[i]);
    bool ok = false;
    const double number = text.toDouble(&ok);
    // This applies even when no value was asked for, so 0.0 in a skipped field also ends the read.
    if (!ok || number == 0)
        return false;
    if (value)
        *value = number;
    return true;
}

} // namespace lirn
