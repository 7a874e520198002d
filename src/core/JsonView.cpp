#include "core/JsonView.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lirn {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char *skipSpace(const char *at, const char *end) {
    while (at < end && isSpace(*at))
        ++at;
    return at;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isSimpleEscape(char c) {
    return c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't';
}

// The first quote, backslash or control character from `at` on, or `end`: the texts are the
// bulk of a stored run, so they are scanned sixteen bytes at a time where the processor can.
const char *stringStop(const char *at, const char *end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1f);
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, lastControl), lastControl);
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), control);
        if (const int mask = _mm_movemask_epi8(stops))
            return at + __builtin_ctz(unsigned(mask));
        at += 16;
    }
#endif
    while (at < end && *at != '"' && *at != '\\' && static_cast<unsigned char>(*at) >= 0x20)
        ++at;
    return at;
}

// Nesting is limited as the platform's own parser limits it, so a hostile text cannot exhaust
// the stack; well inside that limit where the two must agree.
constexpr int maximumDepth = 1024;
constexpr int maximumDepthSameAsQt = 256;

// Whether QJsonDocument accepts the number and its QJsonValue::toDouble() is the double
// JsonView::toDouble() gives, sign of zero included.
bool qtReadsNumberAlike(std::string_view written) {
    const bool negative = written.front() == '-';
    if (written.find_first_of(".eE") == std::string_view::npos && written.size() - negative <= 18)
        // Exact both ways, but Qt reads "-0" as the integer 0.
        return written != "-0";
    bool ok = false;
    const double qt = QByteArrayView(written.data(), qsizetype(written.size())).toDouble(&ok);
    double own = 0;
    const std::from_chars_result result =
        std::from_chars(written.data(), written.data() + written.size(), own);
    return ok && qt != 0 && result.ec == std::errc() && own == qt;
}

// Whether a valid JSON number that no double holds lies beyond the range (rather than below the
// smallest double): whether the power of ten of its first significant digit is positive. Such
// numbers lie hundreds of powers away from 1, so the sign alone decides.
bool isBeyondDoubleRange(std::string_view written) {
    std::int64_t power = 0;
    bool significant = false;
    size_t at = written.front() == '-' ? 1 : 0;
    for (; at < written.size() && isDigit(written[at]); ++at) {
        significant = significant || written[at] != '0';
        power += significant;
    }
    if (at < written.size() && written[at] == '.') {
        for (++at; at < written.size() && isDigit(written[at]); ++at) {
            power -= !significant && written[at] == '0';
            significant = significant || written[at] != '0';
        }
    }
    std::int64_t exponent = 0;
    bool negativeExponent = false;
    if (at < written.size()) {
        ++at; // the "e" or "E"
        negativeExponent = written[at] == '-';
        for (at += written[at] == '-' || written[at] == '+'; at < written.size(); ++at)
            exponent = std::min<std::int64_t>(exponent * 10 + (written[at] - '0'), 1'000'000'000);
    }
    return power + (negativeExponent ? -exponent : exponent) > 0;
}

// A hash of the first bytes of a container, enough to tell most containers apart; those with
// the same hash are compared in full.
std::size_t prefixHash(const char *at) {
    static_assert(JsonView::repeatLength % 8 == 0);
    std::uint64_t hash = 0x9e3779b97f4a7c15ull;
    for (std::uint32_t i = 0; i < JsonView::repeatLength; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, at + i, sizeof word);
        hash = (hash ^ word) * 0xff51afd7ed558ccdull;
        hash ^= hash >> 29;
    }
    return std::size_t(hash);
}

} // namespace

// The checker walks the text once and notes a token for every value; each step returns the
// end of a valid value starting at `at`, or null.
class JsonView::Document::Checker {
public:
    Checker(const char *text, const char *end, std::vector<Token> &tokens, Check check, Repeats repeats)
        : m_text(text), m_end(end), m_tokens(tokens), m_sameAsQt(check == Check::sameAsQt),
          m_recognisesRepeats(repeats == Repeats::recognised),
          m_maximumDepth(m_sameAsQt ? maximumDepthSameAsQt : maximumDepth) {}

    const char *value(const char *at, int depth) {
        if (at >= m_end)
            return nullptr;
        const bool container = *at == '{' || *at == '[';
        // Containers long enough to be worth it are looked up among those already checked.
        const bool matched = m_recognisesRepeats && container && m_end - at >= std::ptrdiff_t(repeatLength);
        const std::size_t prefix = matched ? prefixHash(at) : 0;
        if (matched) {
            if (const char *copyEnd = copyOfKnown(at, depth, prefix))
                return copyEnd;
        }
        const std::uint32_t index = std::uint32_t(m_tokens.size());
        m_tokens.push_back({std::uint32_t(at - m_text), 0, 0, index});
        const char *valueEnd = nullptr;
        const int outerDeepest = m_deepest;
        switch (*at) {
        case '{':
        case '[':
            m_deepest = depth;
            valueEnd = this->container(at, depth, *at == '{');
            break;
        case '"':
            valueEnd = string(at);
            break;
        case 't':
            valueEnd = literal(at, "true");
            break;
        case 'f':
            valueEnd = literal(at, "false");
            break;
        case 'n':
            valueEnd = literal(at, "null");
            break;
        default:
            valueEnd = number(at);
        }
        if (!valueEnd)
            return nullptr;
        m_tokens[index].end = std::uint32_t(valueEnd - m_text);
        m_tokens[index].next = std::uint32_t(m_tokens.size());
        if (container) {
            if (matched && valueEnd - at >= std::ptrdiff_t(repeatLength))
                remember(index, prefix, m_deepest - depth);
            m_deepest = std::max(outerDeepest, m_deepest);
        }
        return valueEnd;
    }

private:
    // A container already checked, found by a hash of its first bytes.
    struct Known {
        std::size_t prefix;
        std::uint32_t token;
        int height;             // how much deeper its innermost container lies
        std::uint32_t previous; // the one before it in its bucket, plus one; 0 ends
    };

    void remember(std::uint32_t token, std::size_t prefix, int height) {
        if (m_known.size() * 2 >= m_buckets.size()) {
            m_buckets.assign(std::max<std::size_t>(64, m_buckets.size() * 2), 0);
            for (std::size_t i = 0; i < m_known.size(); ++i) {
                std::uint32_t &head = m_buckets[m_known[i].prefix & (m_buckets.size() - 1)];
                m_known[i].previous = head;
                head = std::uint32_t(i + 1);
            }
        }
        std::uint32_t &head = m_buckets[prefix & (m_buckets.size() - 1)];
        m_known.push_back({prefix, token, height, head});
        head = std::uint32_t(m_known.size());
    }

    // When the text at `at` repeats a known container byte for byte, its tokens are copied
    // from that one and the end is returned; null otherwise. The copy may lie deeper than the
    // original, so the nesting limit is checked again. Only the most recent few with the same
    // first bytes are compared, which bounds the work on texts of many near-alike values.
    const char *copyOfKnown(const char *at, int depth, std::size_t prefix) {
        if (m_buckets.empty())
            return nullptr;
        int compared = 0;
        for (std::uint32_t entry = m_buckets[prefix & (m_buckets.size() - 1)]; entry && compared < 8;
             entry = m_known[entry - 1].previous) {
            const Known &known = m_known[entry - 1];
            if (known.prefix != prefix)
                continue;
            ++compared;
            const Token original = m_tokens[known.token];
            const std::size_t length = original.end - original.begin;
            if (std::size_t(m_end - at) < length || std::memcmp(at, m_text + original.begin, length) != 0)
                continue;
            if (depth + known.height >= m_maximumDepth)
                return nullptr;
            copyTokens(known.token, std::uint32_t(at - m_text));
            m_deepest = std::max(m_deepest, depth + known.height);
            return at + length;
        }
        return nullptr;
    }

    void copyTokens(std::uint32_t from, std::uint32_t offset) {
        const std::uint32_t count = m_tokens[from].next - from;
        const std::uint32_t to = std::uint32_t(m_tokens.size());
        const std::uint32_t shift = offset - m_tokens[from].begin;
        m_tokens.resize(m_tokens.size() + count);
        const Token *source = m_tokens.data() + from;
        Token *target = m_tokens.data() + to;
        for (std::uint32_t i = 0; i < count; ++i)
            target[i] = {source[i].begin + shift, source[i].end + shift, source[i].next + (to - from),
                         source[i].first};
    }

    const char *string(const char *at) const {
        ++at; // the opening quote
        while ((at = stringStop(at, m_end)) < m_end) {
            const unsigned char c = static_cast<unsigned char>(*at);
            if (c == '"')
                return at + 1;
            if (c < 0x20)
                return nullptr;
            if (c == '\\') {
                if (++at >= m_end)
                    return nullptr;
                if (*at == 'u') {
                    if (m_end - at < 5)
                        return nullptr;
                    int unit = 0;
                    for (int i = 1; i <= 4; ++i) {
                        const int digit = hexValue(at[i]);
                        if (digit < 0)
                            return nullptr;
                        unit = unit * 16 + digit;
                    }
                    // Qt pairs escaped surrogates by rules of its own.
                    if (m_sameAsQt && unit >= 0xD800 && unit <= 0xDFFF)
                        return nullptr;
                    at += 4;
                } else if (!isSimpleEscape(*at)) {
                    return nullptr;
                }
            }
            ++at;
        }
        return nullptr;
    }

    const char *number(const char *at) const {
        const char *written = numberEnd(at);
        if (written && m_sameAsQt && !qtReadsNumberAlike(std::string_view(at, size_t(written - at))))
            return nullptr;
        return written;
    }

    const char *numberEnd(const char *at) const {
        if (at < m_end && *at == '-')
            ++at;
        if (at >= m_end)
            return nullptr;
        if (*at == '0') {
            ++at;
        } else if (isDigit(*at)) {
            while (at < m_end && isDigit(*at))
                ++at;
        } else {
            return nullptr;
        }
        if (at < m_end && *at == '.') {
            ++at;
            if (at >= m_end || !isDigit(*at))
                return nullptr;
            while (at < m_end && isDigit(*at))
                ++at;
        }
        if (at < m_end && (*at == 'e' || *at == 'E')) {
            ++at;
            if (at < m_end && (*at == '+' || *at == '-'))
                ++at;
            if (at >= m_end || !isDigit(*at))
                return nullptr;
            while (at < m_end && isDigit(*at))
                ++at;
        }
        return at;
    }

    const char *literal(const char *at, std::string_view word) const {
        if (size_t(m_end - at) < word.size() || std::string_view(at, word.size()) != word)
            return nullptr;
        return at + word.size();
    }

    const char *container(const char *at, int depth, bool object) {
        if (depth >= m_maximumDepth)
            return nullptr;
        const char close = object ? '}' : ']';
        at = skipSpace(at + 1, m_end);
        if (at < m_end && *at == close)
            return at + 1;
        while (at < m_end) {
            if (object) {
                if (*at != '"' || !(at = value(at, depth + 1)))
                    return nullptr;
                at = skipSpace(at, m_end);
                if (at >= m_end || *at != ':')
                    return nullptr;
                at = skipSpace(at + 1, m_end);
            }
            if (!(at = value(at, depth + 1)))
                return nullptr;
            at = skipSpace(at, m_end);
            if (at >= m_end)
                return nullptr;
            if (*at == close)
                return at + 1;
            if (*at != ',')
                return nullptr;
            at = skipSpace(at + 1, m_end);
        }
        return nullptr;
    }

    const char *m_text;
    const char *m_end;
    std::vector<Token> &m_tokens;
    const bool m_sameAsQt;
    const bool m_recognisesRepeats;
    const int m_maximumDepth;
    int m_deepest = 0; // the deepest container depth reached inside the one being checked
    std::vector<Known> m_known;
    std::vector<std::uint32_t> m_buckets;
};

std::optional<JsonView::Document> JsonView::Document::parse(QByteArrayView text, Check check,
                                                            Repeats repeats) {
    // Offsets are 32-bit.
    if (text.size() >= qsizetype(UINT32_MAX))
        return std::nullopt;
    Document document;
    document.m_text = text.data();
    // A compact text has about one value in eight bytes.
    document.m_tokens.reserve(size_t(text.size() / 8 + 8));
    const char *end = text.data() + text.size();
    Checker checker(text.data(), end, document.m_tokens, check, repeats);
    const char *valueEnd = checker.value(skipSpace(text.data(), end), 0);
    if (!valueEnd || skipSpace(valueEnd, end) != end)
        return std::nullopt;
    return document;
}

JsonView::Type JsonView::type() const {
    if (!m_document)
        return Type::absent;
    switch (*begin()) {
    case '{':
        return Type::object;
    case '[':
        return Type::array;
    case '"':
        return Type::string;
    case 't':
    case 'f':
        return Type::boolean;
    case 'n':
        return Type::null;
    default:
        return Type::number;
    }
}

double JsonView::toDouble(double fallback) const {
    if (!isNumber())
        return fallback;
    double number = fallback;
    const std::from_chars_result result = std::from_chars(begin(), end(), number);
    // A number no double holds reads as the nearest one of its sign: an infinity when it lies
    // beyond the range, zero when it is too small.
    if (result.ec == std::errc::result_out_of_range) {
        const bool negative = *begin() == '-';
        if (isBeyondDoubleRange(std::string_view(begin(), size_t(end() - begin()))))
            return negative ? -HUGE_VAL : HUGE_VAL;
        return negative ? -0.0 : 0.0;
    }
    return number;
}

QString JsonView::toString() const {
    if (!isString())
        return QString();
    const char *first = begin() + 1;
    const char *end = this->end() - 1;
    const char *escape = static_cast<const char *>(std::memchr(first, '\\', size_t(end - first)));
    if (!escape)
        return QString::fromUtf8(first, end - first);
    QString text = QString::fromUtf8(first, escape - first);
    const char *at = escape;
    while (at < end) {
        const char *next = static_cast<const char *>(std::memchr(at, '\\', size_t(end - at)));
        if (!next) {
            text += QString::fromUtf8(at, end - at);
            break;
        }
        if (next > at)
            text += QString::fromUtf8(at, next - at);
        at = next + 1;
        switch (*at) {
        case 'b':
            text += u'\b';
            break;
        case 'f':
            text += u'\f';
            break;
        case 'n':
            text += u'\n';
            break;
        case 'r':
            text += u'\r';
            break;
        case 't':
            text += u'\t';
            break;
        case 'u': {
            char16_t unit = 0;
            for (int i = 1; i <= 4; ++i)
                unit = char16_t(unit * 16 + hexValue(at[i]));
            text += QChar(unit);
            at += 4;
            break;
        }
        default: // '"', '\\' and '/'
            text += QLatin1Char(*at);
        }
        ++at;
    }
    return text;
}

bool JsonView::equals(QLatin1StringView text) const {
    if (!isString())
        return false;
    const std::string_view written(begin() + 1, size_t(end() - begin() - 2));
    if (written.find('\\') == std::string_view::npos) {
        // Unescaped text is UTF-8: equal bytes mean equal text when both are ASCII, and a
        // non-ASCII Latin-1 text is compared decoded.
        bool ascii = true;
        for (char c : text)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii)
            return written == std::string_view(text.data(), size_t(text.size()));
    }
    return toString() == text;
}

std::optional<std::string_view> JsonView::plainText() const {
    if (!isString())
        return std::nullopt;
    const std::string_view written(begin() + 1, size_t(end() - begin() - 2));
    if (written.find('\\') != std::string_view::npos)
        return std::nullopt;
    return written;
}

std::string_view JsonView::raw() const {
    if (!m_document)
        return {};
    return {begin(), size_t(end() - begin())};
}

} // namespace lirn
