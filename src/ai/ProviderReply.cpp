#include "ai/ProviderRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace lirn {

namespace {

using TextResult = Result<QString, AIProviderError>;

AIProviderError missing(const QString &member) {
    return AIProviderError::decodingFailed(QStringLiteral("the reply has no \"%1\"").arg(member));
}

AIProviderError wrongType(const QString &member) {
    return AIProviderError::decodingFailed(QStringLiteral("\"%1\" has the wrong type").arg(member));
}

// A required member must be present with its type; an optional text may be absent or null.
// (A standard decoder treats null for a required member as missing too.)
bool optionalText(const QJsonObject &object, const QString &key, QString *out, AIProviderError *error) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString()) {
        *error = wrongType(key);
        return false;
    }
    *out = value.toString();
    return true;
}

TextResult openAIText(const QJsonObject &root) {
    const QJsonValue choices = root.value(QStringLiteral("choices"));
    if (choices.isUndefined() || choices.isNull())
        return missing(QStringLiteral("choices"));
    if (!choices.isArray())
        return wrongType(QStringLiteral("choices"));
    QString first;
    bool firstSeen = false;
    // Every choice must have the shape, though only the first is read.
    for (const QJsonValue &choice : choices.toArray()) {
        if (!choice.isObject())
            return wrongType(QStringLiteral("choices"));
        const QJsonValue message = choice.toObject().value(QStringLiteral("message"));
        if (message.isUndefined() || message.isNull())
            return missing(QStringLiteral("message"));
        if (!message.isObject())
            return wrongType(QStringLiteral("message"));
        QString content;
        AIProviderError error;
        if (!optionalText(message.toObject(), QStringLiteral("content"), &content, &error))
            return error;
        if (!firstSeen) {
            first = content;
            firstSeen = true;
        }
    }
    return first;
}

TextResult anthropicText(const QJsonObject &root) {
    const QJsonValue content = root.value(QStringLiteral("content"));
    if (content.isUndefined() || content.isNull())
        return missing(QStringLiteral("content"));
    if (!content.isArray())
        return wrongType(QStringLiteral("content"));
    QStringList texts;
    for (const QJsonValue &block : content.toArray()) {
        if (!block.isObject())
            return wrongType(QStringLiteral("content"));
        const QJsonObject object = block.toObject();
        const QJsonValue type = object.value(QStringLiteral("type"));
        if (type.isUndefined() || type.isNull())
            return missing(QStringLiteral("type"));
        if (!type.isString())
            return wrongType(QStringLiteral("type"));
        QString text;
        AIProviderError error;
        if (!optionalText(object, QStringLiteral("text"), &text, &error))
            return error;
        if (object.contains(QStringLiteral("text")) && !object.value(QStringLiteral("text")).isNull())
            texts.append(text);
    }
    return texts.join(u'\n').trimmed();
}

TextResult geminiText(const QJsonObject &root) {
    const QJsonValue candidates = root.value(QStringLiteral("candidates"));
    if (candidates.isUndefined() || candidates.isNull())
        return missing(QStringLiteral("candidates"));
    if (!candidates.isArray())
        return wrongType(QStringLiteral("candidates"));
    QStringList firstTexts;
    bool firstSeen = false;
    for (const QJsonValue &candidate : candidates.toArray()) {
        if (!candidate.isObject())
            return wrongType(QStringLiteral("candidates"));
        const QJsonValue content = candidate.toObject().value(QStringLiteral("content"));
        if (content.isUndefined() || content.isNull())
            return missing(QStringLiteral("content"));
        if (!content.isObject())
            return wrongType(QStringLiteral("content"));
        const QJsonValue parts = content.toObject().value(QStringLiteral("parts"));
        if (parts.isUndefined() || parts.isNull())
            return missing(QStringLiteral("parts"));
        if (!parts.isArray())
            return wrongType(QStringLiteral("parts"));
        QStringList texts;
        for (const QJsonValue &part : parts.toArray()) {
            if (!part.isObject())
                return wrongType(QStringLiteral("parts"));
            QString text;
            AIProviderError error;
            if (!optionalText(part.toObject(), QStringLiteral("text"), &text, &error))
                return error;
            const QJsonValue raw = part.toObject().value(QStringLiteral("text"));
            if (!raw.isUndefined() && !raw.isNull())
                texts.append(text);
        }
        if (!firstSeen) {
            firstTexts = texts;
            firstSeen = true;
        }
    }
    return firstTexts.join(u'\n').trimmed();
}

void addCitation(const QJsonValue &value, QList<ProviderCitation> *out) {
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    const QJsonValue url = object.contains(QStringLiteral("url")) ? object.value(QStringLiteral("url"))
                                                                  : object.value(QStringLiteral("uri"));
    if (!url.isString())
        return;
    ProviderCitation citation;
    citation.url = url.toString();
    citation.title = object.value(QStringLiteral("title")).toString();
    citation.passage = object.value(QStringLiteral("cited_text")).toString();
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

} // namespace

QList<ProviderCitation> extractProviderCitations(const QByteArray &body) {
    QList<ProviderCitation> citations;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return citations;
    const QJsonObject root = document.object();

    for (const QJsonObject &block : objects(root.value(QStringLiteral("content")))) {
        for (const QJsonValue &citation : block.value(QStringLiteral("citations")).toArray())
            addCitation(citation, &citations);
        if (block.value(QStringLiteral("type")).toString() == u"web_search_tool_result") {
            for (const QJsonValue &result : block.value(QStringLiteral("content")).toArray())
                addCitation(result, &citations);
        }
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
        for (const QJsonObject &chunk : objects(grounding.value(QStringLiteral("groundingChunks"))))
            addCitation(chunk.value(QStringLiteral("web")), &citations);
    }
    return citations;
}

Result<ProviderReplyText, AIProviderError> decodeProviderReply(AIProviderKind provider,
                                                               const QByteArray &body) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return AIProviderError::decodingFailed(parseError.errorString());
    if (!document.isObject())
        return AIProviderError::decodingFailed(QStringLiteral("the reply is not a JSON object"));
    const QJsonObject root = document.object();

    TextResult text = provider == AIProviderKind::anthropic ? anthropicText(root)
                      : provider == AIProviderKind::gemini  ? geminiText(root)
                                                            : openAIText(root);
    if (!text)
        return text.error();
    if (text.value().isEmpty())
        return AIProviderError::emptyResponse();
    return ProviderReplyText{text.value(), extractProviderCitations(body)};
}

} // namespace lirn
