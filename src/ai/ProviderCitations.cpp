// The web citations of a raw reply body, in each provider's documented shape.
#include "ai/ProviderRequest.h"

#include "core/LinkRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>

#include <map>

namespace lirn {

namespace {

QString textOf(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

void addCitation(const QJsonValue &value, QList<ProviderCitation> *out, const QString &passage = {}) {
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    const QJsonValue url = object.contains(QStringLiteral("url")) ? object.value(QStringLiteral("url"))
                                                                  : object.value(QStringLiteral("uri"));
    if (!url.isString())
        return;
    ProviderCitation citation;
    citation.url = url.toString();
    citation.title = textOf(object, QStringLiteral("title"));
    // Anthropic quotes the page in "cited_text", OpenRouter in "content".
    citation.passage = object.value(QStringLiteral("cited_text")).isString()
                           ? textOf(object, QStringLiteral("cited_text"))
                           : textOf(object, QStringLiteral("content"));
    if (citation.passage.isEmpty())
        citation.passage = passage;
    out->append(citation);
}

QList<QJsonObject> objects(const QJsonValue &value) {
    QList<QJsonObject> list;
    if (!value.isArray())
        return list;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isObject())
            list.append(element.toObject());
    }
    return list;
}

// Gemini ties each cited segment of the answer to the chunks that support it; a chunk's
// passage is the text of its segments, in answer order.
std::map<qsizetype, QStringList> supportedSegments(const QJsonObject &grounding) {
    std::map<qsizetype, QStringList> segments;
    for (const QJsonObject &support : objects(grounding.value(QStringLiteral("groundingSupports")))) {
        const QString text =
            textOf(support.value(QStringLiteral("segment")).toObject(), QStringLiteral("text")).trimmed();
        if (text.isEmpty())
            continue;
        for (const QJsonValue &index : support.value(QStringLiteral("groundingChunkIndices")).toArray()) {
            if (!index.isDouble() || index.toDouble() < 0)
                continue;
            QStringList &list = segments[qsizetype(index.toDouble())];
            if (!list.contains(text))
                list.append(text);
        }
    }
    return segments;
}

// Gemini's grounding chunks link to its own redirect, which leads to the page only when
// followed; the chunk's title is the site's domain.
bool isGroundingRedirect(const QUrl &url) {
    return url.scheme() == u"https" && url.host() == u"vertexaisearch.cloud.google.com" &&
           url.path().startsWith(QStringLiteral("/grounding-api-redirect/"));
}

} // namespace

bool citesSource(const ProviderCitation &citation, const QString &canonicalSourceURL) {
    if (lirn::canonicalSourceURL(citation.url) == canonicalSourceURL)
        return true;
    if (!isGroundingRedirect(QUrl(citation.url)))
        return false;
    const QString site = citation.title.trimmed().toLower();
    if (site.isEmpty() || !site.contains(u'.') || site.contains(u' ') || site.contains(u'/'))
        return false;
    QString host = QUrl(canonicalSourceURL).host().toLower();
    if (host.startsWith(QStringLiteral("www.")))
        host.remove(0, 4);
    return host == site || host.endsWith(u'.' + site);
}

QList<ProviderCitation> extractProviderCitations(const QByteArray &body) {
    QList<ProviderCitation> citations;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return citations;
    const QJsonObject root = document.object();

    // Only what a text block cites: a search result block lists what the model saw, which
    // need not be what it used.
    for (const QJsonObject &block : objects(root.value(QStringLiteral("content")))) {
        for (const QJsonValue &citation : block.value(QStringLiteral("citations")).toArray())
            addCitation(citation, &citations);
    }

    const QList<QJsonObject> choices = objects(root.value(QStringLiteral("choices")));
    if (!choices.isEmpty()) {
        const QJsonObject message = choices.first().value(QStringLiteral("message")).toObject();
        for (const QJsonObject &annotation : objects(message.value(QStringLiteral("annotations"))))
            addCitation(annotation.value(QStringLiteral("url_citation")), &citations);
    }

    const QList<QJsonObject> candidates = objects(root.value(QStringLiteral("candidates")));
    if (!candidates.isEmpty()) {
        const QJsonObject grounding =
            candidates.first().value(QStringLiteral("groundingMetadata")).toObject();
        const std::map<qsizetype, QStringList> segments = supportedSegments(grounding);
        // The supports count chunks by their place in the list.
        const QJsonArray chunks = grounding.value(QStringLiteral("groundingChunks")).toArray();
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            const auto found = segments.find(i);
            const QString passage = found == segments.end() ? QString() : found->second.join(u' ');
            addCitation(chunks.at(i).toObject().value(QStringLiteral("web")), &citations, passage);
        }
    }
    return citations;
}

} // namespace lirn
