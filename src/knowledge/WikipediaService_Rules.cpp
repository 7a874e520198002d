/*
 * Holds the lookup's pure rules: no function here sends a request or touches a member, so results
 * depend on the arguments alone. A card title is first cleaned, and the cleaned form feeds the
 * candidate page titles, the search query and the title comparison. Replies go through the
 * decoders, and the resulting summary is then judged by isRelevant. Comparisons work on folded
 * text, so the literal words they look for must be written in lower case without accents.
 */
#include "knowledge/WikipediaService.h"

#include "core/Json.h"
#include "core/NameKeys.h"
#include "knowledge/KnowledgeAPI.h"
#include "knowledge/URLPathSegment.h"

#include <QRegularExpression>

#include <algorithm>

namespace lirn {

namespace {

// With Unicode properties on, \s and \d also cover characters outside ASCII, such as the no-break
// space.
constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;
constexpr auto kCaseless = QRegularExpression::CaseInsensitiveOption;

// Edition words in brackets, after an optional year: "(Remastered 2019)", "[Deluxe Edition]".
const QRegularExpression &editionBrackets() {
    // The listed word has to open the bracket, apart from a four-digit year: "(2011 Remaster)"
    // goes, while "(Radio Edit)" stays. The leading \s* takes the blank before the bracket along,
    // and without an anchor the pattern matches brackets anywhere in the title.
    static const QRegularExpression pattern(
        QStringLiteral(
            R"re(\s*[\(\[]\s*(?:\d{4}\s+)?(?:remaster(?:ed)?|deluxe|super deluxe|expanded|anniversary|special|collector'?s|bonus|mono|stereo|live|single|explicit|clean|edition|version|mix|lp mix|original|feat\.?|ft\.?)[^\)\]]*[\)\]])re"),
        kUnicode | kCaseless);
    return pattern;
}

// A release-format suffix: "- EP", "- Single".
const QRegularExpression &formatSuffix() {
    static const QRegularExpression pattern(QStringLiteral(R"re(\s*-\s*(?:EP|Single)\s*$)re"),
                                            kUnicode | kCaseless);
    return pattern;
}

// One trailing part in parentheses: "(band)", "(song)".
const QRegularExpression &trailingParentheses() {
    // Anchored at the end, so only the last part goes: "Blue (Part 1) (song)" becomes "Blue (Part
    // 1)".
    static const QRegularExpression pattern(QStringLiteral(R"re(\s*\([^)]*\)\s*$)re"), kUnicode);
    return pattern;
}

QString folded(const QString &text) {
    return foldCaseAndDiacritics(text);
}

// A plain substring test on text that is already folded: "song" also finds "songs" and
// "songwriter".
bool containsAny(const QString &text, std::initializer_list<const char16_t *> words) {
    return std::any_of(words.begin(), words.end(),
                       [&text](const char16_t *word) { return text.contains(QStringView(word)); });
}

// Expects folded text, as the prefix is compared in lower case. The blank belongs to the prefix,
// so "Theory" keeps its first letters.
QString withoutThe(const QString &text) {
    return text.startsWith(u"the ") ? text.mid(4) : text;
}

// The words of a folded text cut at every character that is neither a letter nor a digit,
// keeping those of three or more characters.
QStringList longWords(const QString &text) {
    // "guns n' roses" gives "guns" and "roses"; "ac/dc" gives nothing, because both halves have
    // only two characters.
    QStringList words;
    QString current;
    qsizetype length = 0;
    const auto flush = [&] {
        if (length >= 3)
            words.append(current);
        current.clear();
        length = 0;
    };
    // Going by code points keeps a letter outside the basic plane whole and counts it as one
    // character, where UTF-16 units would split it in two.
    const QList<uint> codePoints = text.toUcs4();
    for (const uint codePoint : codePoints) {
        if (QChar::isLetterOrNumber(char32_t(codePoint))) {
            current += QString::fromUcs4(reinterpret_cast<const char32_t *>(&codePoint), 1);
            ++length;
        } else {
            flush();
        }
    }
    // The last word has no separator after it, so it must be flushed here or it would be lost.
    flush();
    return words;
}

} // namespace

QString WikipediaService::cleanedTitle(const QString &title) {
    QString text = title.trimmed();
    // Brackets go first because the suffix pattern is anchored at the end: "Blue - EP (Deluxe)"
    // becomes "Blue - EP" and then "Blue". In the other order the "- EP" would stay.
    text.remove(editionBrackets());
    text.remove(formatSuffix());
    return text.trimmed();
}

QStringList WikipediaService::candidateTitles(const QString &cleanedTitle, const QString &trimmedSubtitle,
                                              CanvasNodeKind kind) {
    const QString &t = cleanedTitle;
    const QString &s = trimmedSubtitle;
    switch (kind) {
    case CanvasNodeKind::song:
    case CanvasNodeKind::album: {
        const QString word = kind == CanvasNodeKind::song ? QStringLiteral("song") : QStringLiteral("album");
        QStringList titles;
        // Without a subtitle the most specific form is left out, giving two titles instead of
        // three. The bare title comes last because a song or album name is often also the name of
        // something else.
        if (!s.isEmpty())
            titles.append(t + QStringLiteral(" (") + s + u' ' + word + u')');
        titles.append(t + QStringLiteral(" (") + word + u')');
        titles.append(t);
        return titles;
    }
    case CanvasNodeKind::artist:
        return {t, t + QStringLiteral(" (band)"), t + QStringLiteral(" (musician)"),
                t + QStringLiteral(" (singer)"), t + QStringLiteral(" (rapper)")};
    case CanvasNodeKind::playlist:
    case CanvasNodeKind::note:
        break;
    }
    return {};
}

std::optional<QString> WikipediaService::searchQuery(const QString &cleanedTitle,
                                                     const QString &trimmedSubtitle, CanvasNodeKind kind) {
    // The quotes ask for the title as a phrase: the song "Yesterday" with the subtitle "The
    // Beatles" gives "Yesterday" "The Beatles" song, with only the kind word unquoted.
    const QString quoted = u'"' + cleanedTitle + u'"';
    switch (kind) {
    case CanvasNodeKind::song:
    case CanvasNodeKind::album: {
        const QString word = kind == CanvasNodeKind::song ? QStringLiteral("song") : QStringLiteral("album");
        if (trimmedSubtitle.isEmpty())
            return quoted + u' ' + word;
        return quoted + QStringLiteral(" \"") + trimmedSubtitle + QStringLiteral("\" ") + word;
    }
    case CanvasNodeKind::artist:
        return quoted + QStringLiteral(" musician OR band OR singer");
    case CanvasNodeKind::playlist:
    case CanvasNodeKind::note:
        break;
    }
    return std::nullopt;
}

// Compares whole titles, not parts: the page "The Beatles (band)" matches the wanted "Beatles",
// but "Yellow Submarine" does not match "Yellow". Only the page side loses its trailing
// parentheses.
bool WikipediaService::titleMatches(const QString &candidate, const QString &wanted) {
    QString page = candidate;
    page.remove(trailingParentheses());
    const QString c = folded(page).trimmed();
    const QString w = folded(wanted).trimmed();
    if (c == w)
        return true;
    return withoutThe(c) == withoutThe(w);
}

bool WikipediaService::isRelevant(const WikipediaSummary &summary, const QString &cleanedTitle,
                                  const QString &trimmedSubtitle, CanvasNodeKind kind) {
    if (kind == CanvasNodeKind::playlist || kind == CanvasNodeKind::note)
        return false;
    if (!titleMatches(summary.title, cleanedTitle))
        return false;
    // The blank keeps the last word of the description from running into the first word of the
    // extract.
    const QString text = folded(summary.description.value_or(QString()) + u' ' + summary.extract);
    // For artists the kind words decide alone; the subtitle is not consulted.
    if (kind == CanvasNodeKind::artist)
        return containsAny(text, {u"musician", u"band", u"singer", u"songwriter", u"rapper", u"producer",
                                  u"composer", u"dj", u"duo", u"trio", u"quartet", u"record", u"album",
                                  u"music", u"jazz", u"rock", u"electronic", u"hip hop"});
    // The blank in "ep " is deliberate: without it the "ep" inside a word such as "september"
    // would pass as an album word.
    const bool fits = kind == CanvasNodeKind::song
                          ? containsAny(text, {u"song", u"single", u"track", u"composition"})
                          : containsAny(text, {u"album", u"ep ", u"record", u"soundtrack"});
    if (trimmedSubtitle.isEmpty())
        return fits;
    // One long word of the subtitle found in the text is enough, so "Guns N' Roses" is met by
    // "guns" or "roses". A name like "U2" has no long word to look for, and the kind words then
    // decide alone.
    const QStringList words = longWords(folded(trimmedSubtitle));
    if (words.isEmpty())
        return fits;
    return fits && std::any_of(words.begin(), words.end(),
                               [&text](const QString &word) { return text.contains(word); });
}

std::optional<QUrl> WikipediaService::pageSummaryURL(const QUrl &base, const QString &pageTitle) {
    const std::optional<QString> segment = encodedURLPathSegment(pageTitle);
    if (!segment)
        return std::nullopt;
    // The segment is already encoded when it joins the path, so "AC/DC" travels as "AC%2FDC" and
    // stays a single segment.
    const QUrl url = KnowledgeAPI::endpoint(base, QStringLiteral("api/rest_v1/page/summary/") + *segment);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<WikipediaService::RestSummary> WikipediaService::decodeRestSummary(const QByteArray &body) {
    const std::optional<QJsonObject> object = parseJsonObject(body);
    if (!object)
        return std::nullopt;
    JsonReader r(*object);
    RestSummary summary;
    summary.title = r.requireString(u"title");
    summary.description = r.optionalString(u"description");
    summary.extract = r.optionalString(u"extract");
    summary.type = r.optionalString(u"type");
    // Each level has its own reader, merged from the inside out: a failure under "desktop" has to
    // be in urlReader before urlReader is merged into r, or the final r.ok() would miss it. A
    // malformed link thus rejects the whole reply, while an absent one only leaves desktopPage
    // empty.
    if (const std::optional<QJsonObject> urls = r.optionalObject(u"content_urls")) {
        JsonReader urlReader(*urls, r.childPath(u"content_urls"));
        if (const std::optional<QJsonObject> desktop = urlReader.optionalObject(u"desktop")) {
            JsonReader desktopReader(*desktop, urlReader.childPath(u"desktop"));
            summary.desktopPage = desktopReader.optionalString(u"page");
            urlReader.merge(desktopReader);
        }
        r.merge(urlReader);
    }
    if (!r.ok())
        return std::nullopt;
    return summary;
}

std::optional<QList<WikipediaService::SearchHit>>
WikipediaService::decodeSearchResponse(const QByteArray &body) {
    const std::optional<QJsonObject> object = parseJsonObject(body);
    if (!object)
        return std::nullopt;
    JsonReader r(*object);
    const std::optional<QJsonObject> query = r.optionalObject(u"query");
    if (!r.ok())
        return std::nullopt;
    QList<SearchHit> hits;
    // No "query" means a readable reply without hits, so the result is an empty list; none is kept
    // for replies that cannot be read.
    if (!query)
        return hits;
    JsonReader queryReader(*query);
    const QJsonArray search = queryReader.requireArray(u"search");
    if (!queryReader.ok())
        return std::nullopt;
    // One malformed hit rejects the whole reply, including the hits read before it.
    for (const QJsonValue &element : search) {
        if (!element.isObject())
            return std::nullopt;
        JsonReader hitReader(element.toObject());
        const QString title = hitReader.requireString(u"title");
        if (!hitReader.ok())
            return std::nullopt;
        hits.append(SearchHit{title});
    }
    return hits;
}

// An unreadable body is not reported as an error here; it gives false and is left to
// decodeSearchResponse, which returns none for it.
bool WikipediaService::isSearchError(const QByteArray &body) {
    const std::optional<QJsonObject> object = parseJsonObject(body);
    return object && object->value(QStringLiteral("error")).isObject();
}

} // namespace lirn
