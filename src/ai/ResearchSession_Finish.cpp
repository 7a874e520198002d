/*
 * Turns a flow's payload into a finished result, saves it to the board's history and sends it to
 * the page. finish runs prepare again, then annotates the payload's references, which fills the
 * shared source table; the index, source list and run record are built from that and from the
 * requests and citations gathered by earlier asks. store then checks the run once more and saves
 * before sending. rewriteCitationMarkers stands apart: it reads only the prepared context, so a
 * successful prepare must come first for markers to survive.
 */
#include "ai/ResearchHistory.h"
#include "ai/ResearchIndex.h"
#include "ai/ResearchPageContext.h"
#include "ai/ResearchSession.h"
#include "core/IDText.h"
#include "core/LinkRules.h"
#include "core/TextLimits.h"

#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>

namespace lirn {

namespace {

const QString noCitationWarning = QStringLiteral("The provider returned no separate search citations. Check "
                                                 "the references before relying on these claims.");

// Line breaks and runs of spaces become one space and the ends are trimmed, so a quote still
// matches a passage that wraps differently.
QString collapsedSpaces(const QString &text) {
    return text.simplified();
}

bool isHorizontalSpace(QChar c) {
    return c == u' ' || c == u'\t';
}

// Joins the text before a removed citation mark to the text after it (piece, to come): no
// doubled space, no space before punctuation or at a line's end, none left at a line's start.
void closeGap(QString &before, QStringView &piece) {
    static const QString closing = QStringLiteral(".,;:!?)\u2026");
    // "ahead of it [3] , never": the mark stood between the word and its comma.
    qsizetype spaces = 0;
    while (spaces < piece.size() && isHorizontalSpace(piece.at(spaces)))
        ++spaces;
    if (spaces > 0 && spaces < piece.size() && closing.contains(piece.at(spaces)))
        piece = piece.mid(spaces);
    const bool pieceOpensWithSpace = !piece.isEmpty() && piece.front().isSpace();
    // With before "word " and piece " next", the space in before goes and the one in piece stays,
    // giving "word next". An empty piece means the text ended at the mark, so trailing spaces go
    // too.
    if (piece.isEmpty() || pieceOpensWithSpace || closing.contains(piece.front())) {
        while (!before.isEmpty() && isHorizontalSpace(before.back()))
            before.chop(1);
    }
    if (before.isEmpty() || before.back() == u'\n') {
        while (!piece.isEmpty() && isHorizontalSpace(piece.front()))
            piece = piece.mid(1);
    }
}

bool isEmptyValue(const QJsonValue &value) {
    return (value.isString() && value.toString().isEmpty()) || (value.isArray() && value.toArray().isEmpty());
}

} // namespace

// Markers count from 1 in the context's reference list. With three usable references, "A [3] B [1]
// C [3]" becomes "A [1] B [2] C [1]", and the returned array holds the third reference, then the
// first.
std::pair<QString, QJsonArray> ResearchSession::rewriteCitationMarkers(const QString &text) const {
    QList<QJsonObject> references;
    const QJsonValue value = m_context.value(QStringLiteral("references"));
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray()) {
            if (!element.isObject()) {
                // One element that is not an object empties the whole list, so no marker can
                // resolve and all are removed. Skipping just that element would shift the
                // positions the markers refer to.
                references.clear();
                break;
            }
            references.append(element.toObject());
        }
    }

    static const QRegularExpression marker(QStringLiteral("\\[([0-9]+)\\]"));
    QJsonArray cited;
    QHash<qsizetype, int> numbers;
    QString result;
    qsizetype last = 0;
    // A removed mark leaves its gap: the text after it is joined so that it reads as written.
    bool removed = false;
    const auto append = [&](QStringView piece, bool atEnd) {
        if (removed && piece.isEmpty() && !atEnd)
            return; // marks side by side: the gap is closed once the text goes on
        if (removed)
            closeGap(result, piece);
        removed = false;
        result += piece;
    };
    for (auto it = marker.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        append(QStringView(text).mid(last, match.capturedStart() - last), false);
        last = match.capturedEnd();
        bool ok = false;
        const qsizetype n = match.captured(1).toLongLong(&ok);
        removed = true;
        // Digits too long for a 64-bit number leave ok false, and such a marker is removed like 0
        // or one beyond the list.
        if (!ok || n < 1 || n > references.size())
            continue;
        const QJsonObject &reference = references.at(n - 1);
        const QJsonValue link = reference.value(QStringLiteral("sourceUrl"));
        if (!link.isString() || !normalizedSourceURL(link.toString()))
            continue;
        if (!numbers.contains(n)) {
            cited.append(reference);
            // The size just after the append is the new number, so the first cited reference
            // becomes 1; a repeat finds its number here and is not appended again.
            numbers.insert(n, int(cited.size()));
        }
        removed = false;
        result += QString(u'[' + QString::number(numbers.value(n)) + u']');
    }
    append(QStringView(text).mid(last), true);
    return {result, cited};
}

bool ResearchSession::passageMatches(const QJsonObject &object,
                                     const QList<ProviderCitation> &matching) const {
    if (object.value(QStringLiteral("directness")).toString() != u"direct_quote")
        return false;
    const QString quote = collapsedSpaces(object.value(QStringLiteral("quote")).toString());
    // Counted after spaces are collapsed: a quote of 19 characters is refused and one of 20 is
    // compared, since a very short phrase could turn up in a passage by chance.
    if (characterCount(quote) < 20)
        return false;
    for (const ProviderCitation &citation : matching) {
        if (collapsedSpaces(citation.passage).contains(quote, Qt::CaseSensitive))
            return true;
    }
    return false;
}

void ResearchSession::registerSource(const QString &sourceID, const QJsonObject &object) {
    QJsonObject entry = m_articles.value(sourceID);
    static const QStringList keys{QStringLiteral("sourceID"),    QStringLiteral("sourceUrl"),
                                  QStringLiteral("sourceTitle"), QStringLiteral("publisher"),
                                  QStringLiteral("authors"),     QStringLiteral("publishedAt"),
                                  QStringLiteral("mediaType"),   QStringLiteral("providerCited")};
    // The first non-empty value met for a key wins.
    for (const QString &key : keys) {
        if (!object.contains(key))
            continue;
        // If one reference gives publisher as an empty string and a later one for the same source
        // names it, the later value fills the gap. providerCited is a bool, which never counts as
        // empty, so its first value stays.
        if (!entry.contains(key) || isEmptyValue(entry.value(key)))
            entry.insert(key, object.value(key));
    }
    m_articles.insert(sourceID, entry);
}

QJsonValue ResearchSession::annotateValue(const QJsonValue &value) {
    if (value.isObject())
        return annotateSources(value.toObject());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array) {
            // A single element of another kind leaves the array as it is, so string lists such as
            // authors pass through unchanged.
            if (!element.isObject())
                return value;
        }
        QJsonArray annotated;
        for (const QJsonValue &element : array)
            annotated.append(annotateSources(element.toObject()));
        return annotated;
    }
    return value;
}

QJsonObject ResearchSession::annotateSources(const QJsonObject &object) {
    QJsonObject result = object;
    // Nested objects are handled first, and the loop only replaces values. Keys are inserted after
    // it ends, because inserting into a QJsonObject invalidates its iterators.
    for (auto it = result.begin(); it != result.end(); ++it)
        *it = annotateValue(it.value());

    const QJsonValue link = result.value(QStringLiteral("sourceUrl"));
    const std::optional<PublicSourceForms> normalized =
        link.isString() ? publicSourceForms(link.toString()) : std::nullopt;
    if (!normalized)
        return result;
    const QString &sourceID = normalized->canonical;
    QList<ProviderCitation> matching;
    for (const ProviderCitation &citation : m_citations) {
        if (citesSource(citation, sourceID))
            matching.append(citation);
    }
    result.insert(QStringLiteral("sourceID"), sourceID);
    result.insert(QStringLiteral("providerCited"), !matching.isEmpty());
    const QJsonValue title = result.value(QStringLiteral("sourceTitle"));
    // A missing or empty title is filled from the first matching citation, or set to an empty
    // string, before registerSource copies it.
    if (!title.isString() || title.toString().isEmpty())
        result.insert(QStringLiteral("sourceTitle"), matching.isEmpty() ? QString() : matching.first().title);
    registerSource(sourceID, result);
    result.insert(QStringLiteral("passageMatched"), passageMatches(result, matching));
    return result;
}

// A run with no recorded ask is described as "Saved evidence" with an empty model and search
// false, even if the session was allowed to search.
QJsonObject ResearchSession::runRecord() const {
    const bool asked = !m_requests.isEmpty();
    QJsonArray passes;
    for (const QJsonObject &pass : m_requests)
        passes.append(pass);
    return QJsonObject{
        {QStringLiteral("id"), idText(m_id)},
        {QStringLiteral("board"), idText(m_board)},
        {QStringLiteral("version"), 1},
        {QStringLiteral("date"), m_started.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("provider"),
         asked ? aiProviderRawValue(m_config.provider) : QStringLiteral("Saved evidence")},
        {QStringLiteral("model"), asked ? m_config.model : QString()},
        {QStringLiteral("search"), m_search && asked},
        {QStringLiteral("selection"), QJsonArray::fromStringList(m_selection)},
        {QStringLiteral("context"), m_context},
        {QStringLiteral("passes"), passes},
        {QStringLiteral("warnings"), QJsonArray::fromStringList(m_warnings)},
    };
}

Result<void, ResearchError> ResearchSession::store(QJsonObject payload) {
    // Stored and sent with no wait in between, after the last board check, so the result
    // stored on a board is the one its page receives.
    if (m_cancel.isCancelled())
        return ResearchError::of(ResearchError::Kind::cancelled);
    if (m_page->researchBoardID() != std::optional<QUuid>(m_board) ||
        m_page->currentBoardID() != std::optional<QUuid>(m_board))
        return ResearchError::of(ResearchError::Kind::boardChanged);
    StoreContext *store = m_page->researchStore();
    if (!store)
        return ResearchError::of(ResearchError::Kind::boardChanged);
    auto stored = ResearchHistory::store(*store, m_board, payload);
    if (!stored)
        return ResearchError::of(ResearchError::Kind::storeFailed, stored.error().message());
    m_page->sendResearchResult(payload);
    return Result<void, ResearchError>();
}

QCoro::Task<Result<void, ResearchError>> ResearchSession::finish(QJsonObject payload) {
    QJsonObject result = payload;
    QPointer<ResearchSession> self(this);
    std::shared_ptr<ResearchPageContext> page = m_page;
    const QString recordName = researchActionRecordName(m_action);

    auto preparing = prepare();
    auto prepared = co_await preparing;
    if (!self)
        co_return ResearchError::of(ResearchError::Kind::cancelled);
    Result<void, ResearchError> outcome = prepared;
    if (prepared) {
        // Added before runRecord is called below, since that copies the warnings as they stand.
        if (m_search && !m_requests.isEmpty() && m_citations.isEmpty())
            m_warnings.append(noCitationWarning);
        // Must run before the index and the source list are built: it adds the source ids to the
        // result and fills m_articles.
        result = annotateSources(result);
        result.insert(QStringLiteral("index"), ResearchIndex::build(m_action, result, m_context).toJson());
        QJsonArray sourceList;
        for (const QJsonObject &source : std::as_const(m_articles))
            sourceList.append(source);
        result.insert(QStringLiteral("sources"), sourceList);
        result.insert(QStringLiteral("action"), recordName);
        result.insert(QStringLiteral("run"), runRecord());
        outcome = store(result);
    }
    // A failed prepare arrives here as well, without store having run, and is reported through the
    // same message.
    if (!outcome && !outcome.error().isAbandoned()) {
        page->sendResearchResult(QJsonObject{
            {QStringLiteral("action"), recordName},
            {QStringLiteral("error"),
             QString(QStringLiteral("Could not save research. ") + outcome.error().description())}});
    }
    co_return outcome;
}

} // namespace lirn
