#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lirn {

/// A read-only view of one JSON value inside UTF-8 text, for reading large stored JSON without
/// building a tree of Qt values: a Document checks the text once and notes where each value
/// begins and ends, so that members and elements are stepped over without scanning them again,
/// and a string is decoded only when it is asked for. The text and its Document must outlive
/// the views taken from it.
class JsonView {
public:
    enum class Type { absent, null, boolean, number, string, array, object };

    /// How strictly a text is checked.
    enum class Check {
        standard,
        /// Standard JSON that QJsonDocument reads to the same values: also refuses escaped
        /// surrogates, numbers it refuses, rounds otherwise or whose zero may lose its sign,
        /// and nesting beyond 256 (a refused text is left to QJsonDocument itself).
        sameAsQt,
    };

    /// Whether containers written alike are told apart from the rest.
    enum class Repeats {
        ignored,
        /// A container written exactly like one already checked (stored results repeat their
        /// references in every finding that cites them) has its notes copied from that one
        /// rather than being checked again, and shares its `repeatKey()`.
        recognised,
    };

    /// A checked JSON text (one value, white space around it allowed).
    class Document {
    public:
        /// None when the text is not valid JSON, or does not pass `check`.
        static std::optional<Document> parse(QByteArrayView text, Check check = Check::standard,
                                             Repeats repeats = Repeats::ignored);
        JsonView root() const { return JsonView(this, 0); }

    private:
        friend class JsonView;
        class Checker;
        struct Token {
            std::uint32_t begin; // offset of the value's first byte
            std::uint32_t end;   // offset after its last byte
            std::uint32_t next;  // the token after the value and everything inside it
            std::uint32_t first; // the first token written like this one (itself if none)
        };
        const char *m_text = nullptr;
        std::vector<Token> m_tokens;
    };

    JsonView() = default;

    Type type() const;
    bool isString() const { return type() == Type::string; }
    bool isObject() const { return type() == Type::object; }
    bool isArray() const { return type() == Type::array; }
    bool isBool() const { return type() == Type::boolean; }
    bool isNumber() const { return type() == Type::number; }

    /// True only for the literal true.
    bool isTrue() const { return type() == Type::boolean && *begin() == 't'; }
    /// The number, or the fallback for anything else.
    double toDouble(double fallback) const;
    /// The decoded string, or an empty text for anything else.
    QString toString() const;
    /// True when this is a string whose decoded text equals the Latin-1 text.
    bool equals(QLatin1StringView text) const;

    /// The bytes of a string between its quotes when it has no escapes (its UTF-8 text);
    /// none for an escaped string or anything else.
    std::optional<std::string_view> plainText() const;
    /// The value as written, for comparing two values byte for byte.
    std::string_view raw() const;
    /// A number that the containers of one document written exactly alike share, so that a
    /// reader can recognise a repeat without comparing texts. Only in a document parsed with
    /// `Repeats::recognised`, and only containers of at least `repeatLength` bytes are matched;
    /// any other value has a number of its own.
    std::uint32_t repeatKey() const { return m_document ? token().first : UINT32_MAX; }
    static constexpr std::uint32_t repeatLength = 64;

    /// The value of the last member named key of an object; absent when there is none or this
    /// is no object.
    JsonView value(QLatin1StringView key) const { return members<1>({key})[0]; }

    /// Calls f(element) for each element of an array, in order, while f returns true.
    template <typename F> void forEachElement(F f) const {
        if (!isArray())
            return;
        const std::uint32_t end = token().next;
        for (std::uint32_t at = m_index + 1; at < end; at = m_document->m_tokens[at].next) {
            if (!f(JsonView(m_document, at)))
                return;
        }
    }
    /// Calls f(key, value) for each member of an object, in order, while f returns true.
    template <typename F> void forEachMember(F f) const {
        if (!isObject())
            return;
        const std::uint32_t end = token().next;
        for (std::uint32_t at = m_index + 1; at < end; at = m_document->m_tokens[at + 1].next) {
            if (!f(JsonView(m_document, at), JsonView(m_document, at + 1)))
                return;
        }
    }
    /// True when every element of an array satisfies f (an empty array included).
    template <typename F> bool allElements(F f) const {
        bool all = true;
        forEachElement([&](const JsonView &element) { return all = f(element); });
        return all;
    }
    /// The values of the named members of an object, read in one pass: entry i is the value of
    /// the last member named keys[i], absent when there is none.
    /// The keys are ASCII.
    template <size_t N> std::array<JsonView, N> members(const std::array<QLatin1StringView, N> &keys) const {
        std::array<JsonView, N> values;
        readMembers(keys, values, false);
        return values;
    }
    /// As members(), but none when one of the keys names more than one member, for a reader
    /// that must agree with another reader's choice among them.
    template <size_t N>
    std::optional<std::array<JsonView, N>>
    distinctMembers(const std::array<QLatin1StringView, N> &keys) const {
        std::array<JsonView, N> values;
        if (!readMembers(keys, values, true))
            return std::nullopt;
        return values;
    }

private:
    /// False when refuseRepeats and a key names a second member.
    template <size_t N>
    bool readMembers(const std::array<QLatin1StringView, N> &keys, std::array<JsonView, N> &values,
                     bool refuseRepeats) const {
        bool distinct = true;
        forEachMember([&](const JsonView &name, const JsonView &value) {
            const std::optional<std::string_view> plain = name.plainText();
            for (size_t i = 0; i < N; ++i) {
                const std::string_view key(keys[i].data(), size_t(keys[i].size()));
                if (plain ? *plain == key : name.equals(keys[i])) {
                    if (refuseRepeats && values[i].m_document)
                        return distinct = false;
                    values[i] = value;
                    break;
                }
            }
            return true;
        });
        return distinct;
    }

    JsonView(const Document *document, std::uint32_t index) : m_document(document), m_index(index) {}
    const Document::Token &token() const { return m_document->m_tokens[m_index]; }
    const char *begin() const { return m_document->m_text + token().begin; }
    const char *end() const { return m_document->m_text + token().end; }

    const Document *m_document = nullptr;
    std::uint32_t m_index = 0;
};

} // namespace lirn
