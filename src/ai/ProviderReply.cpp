// The reply text of each provider's documented reply shape, and the ways a reply says it is not
// a whole answer: a refusal or block, a cut at the length limit, a paused turn, an error body.
#include "ai/ProviderRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace lirn {

namespace {

using TextResult = Result<ProviderReplyText, AIProviderError>;

AIProviderError missing(const QString &member) {
    return AIProviderError::decodingFailed(QStringLiteral("The reply has no \"%1\".").arg(member));
}

AIProviderError wrongType(const QString &member) {
    return AIProviderError::decodingFailed(
        QStringLiteral("The reply's \"%1\" has the wrong type.").arg(member));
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

QString textOf(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString().trimmed() : QString();
}

// How the first choice ended: a refusal, the content filter or the length limit.
std::optional<AIProviderError> openAIStop(const QJsonObject &choice, const QJsonObject &message) {
    const QString refusal = textOf(message, QStringLiteral("refusal"));
    if (!refusal.isEmpty())
        return AIProviderError::declined(refusal);
    const QString finish = textOf(choice, QStringLiteral("finish_reason"));
    if (finish == u"content_filter")
        return AIProviderError::declined(QStringLiteral("its content filter stopped the reply."));
    if (finish == u"length")
        return AIProviderError::cutOff();
    return std::nullopt;
}

TextResult openAIText(const QJsonObject &root) {
    const QJsonValue choices = root.value(QStringLiteral("choices"));
    if (choices.isUndefined() || choices.isNull())
        return missing(QStringLiteral("choices"));
    if (!choices.isArray())
        return wrongType(QStringLiteral("choices"));
    ProviderReplyText first;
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
            if (const std::optional<AIProviderError> stop = openAIStop(choice.toObject(), message.toObject()))
                return *stop;
            first.text = content;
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
    ProviderReplyText reply;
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
        // Blocks are pieces of one text: a cited claim is a block of its own, split where the
        // citation begins, even inside a sentence.
        reply.text += text;
    }
    const QString stop = textOf(root, QStringLiteral("stop_reason"));
    if (stop == u"refusal")
        return AIProviderError::declined(QStringLiteral("the model refused the request."));
    if (stop == u"max_tokens" || stop == u"model_context_window_exceeded")
        return AIProviderError::cutOff();
    // A long turn with server tools pauses; sent back as it is, the model goes on.
    if (stop == u"pause_turn")
        reply.pausedContent = content.toArray();
    return reply;
}

// A prompt Gemini blocked has no candidates, or empty ones, and says why in promptFeedback.
std::optional<AIProviderError> geminiPromptBlocked(const QJsonObject &root) {
    const QJsonObject feedback = root.value(QStringLiteral("promptFeedback")).toObject();
    const QString reason = textOf(feedback, QStringLiteral("blockReason"));
    if (reason.isEmpty())
        return std::nullopt;
    const QString message = textOf(feedback, QStringLiteral("blockReasonMessage"));
    return AIProviderError::declined(QStringLiteral("the prompt was blocked (%1).").arg(reason) +
                                     (message.isEmpty() ? QString() : u' ' + message));
}

std::optional<AIProviderError> geminiStop(const QJsonObject &candidate) {
    const QString finish = textOf(candidate, QStringLiteral("finishReason"));
    if (finish == u"MAX_TOKENS")
        return AIProviderError::cutOff();
    static const QStringList blocked{QStringLiteral("SAFETY"),
                                     QStringLiteral("RECITATION"),
                                     QStringLiteral("LANGUAGE"),
                                     QStringLiteral("BLOCKLIST"),
                                     QStringLiteral("PROHIBITED_CONTENT"),
                                     QStringLiteral("SPII"),
                                     QStringLiteral("IMAGE_SAFETY"),
                                     QStringLiteral("IMAGE_PROHIBITED_CONTENT")};
    if (!blocked.contains(finish))
        return std::nullopt;
    const QString message = textOf(candidate, QStringLiteral("finishMessage"));
    return AIProviderError::declined(QStringLiteral("the reply was blocked (%1).").arg(finish) +
                                     (message.isEmpty() ? QString() : u' ' + message));
}

TextResult geminiText(const QJsonObject &root) {
    const QJsonValue candidates = root.value(QStringLiteral("candidates"));
    if (candidates.toArray().isEmpty()) {
        if (const std::optional<AIProviderError> blocked = geminiPromptBlocked(root))
            return *blocked;
    }
    if (candidates.isUndefined() || candidates.isNull())
        return missing(QStringLiteral("candidates"));
    if (!candidates.isArray())
        return wrongType(QStringLiteral("candidates"));
    ProviderReplyText first;
    bool firstSeen = false;
    for (const QJsonValue &candidate : candidates.toArray()) {
        if (!candidate.isObject())
            return wrongType(QStringLiteral("candidates"));
        // A blocked or cut first candidate may come without content.
        if (!firstSeen) {
            if (const std::optional<AIProviderError> stop = geminiStop(candidate.toObject()))
                return *stop;
        }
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
        QString text;
        for (const QJsonValue &part : parts.toArray()) {
            if (!part.isObject())
                return wrongType(QStringLiteral("parts"));
            QString partText;
            AIProviderError error;
            if (!optionalText(part.toObject(), QStringLiteral("text"), &partText, &error))
                return error;
            // Parts are pieces of one text, as the blocks of the other providers.
            text += partText;
        }
        if (!firstSeen) {
            first.text = text;
            firstSeen = true;
        }
    }
    return first;
}

// OpenRouter reports a failure after the reply began as an error body with status 200.
std::optional<AIProviderError> errorBody(const QJsonObject &root) {
    const QJsonValue error = root.value(QStringLiteral("error"));
    const QString message =
        error.isString() ? error.toString().trimmed() : textOf(error.toObject(), QStringLiteral("message"));
    if (message.isEmpty())
        return std::nullopt;
    return AIProviderError::providerFailed(message);
}

} // namespace

Result<ProviderReplyText, AIProviderError> decodeProviderReply(AIProviderKind provider,
                                                               const QByteArray &body) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return AIProviderError::decodingFailed(
            QStringLiteral("The reply is not JSON (%1).").arg(parseError.errorString()));
    if (!document.isObject())
        return AIProviderError::decodingFailed(QStringLiteral("The reply is not a JSON object."));
    const QJsonObject root = document.object();
    if (const std::optional<AIProviderError> failed = errorBody(root))
        return *failed;

    TextResult text = provider == AIProviderKind::anthropic ? anthropicText(root)
                      : provider == AIProviderKind::gemini  ? geminiText(root)
                                                            : openAIText(root);
    if (!text)
        return text.error();
    ProviderReplyText reply = text.value();
    reply.text = reply.text.trimmed();
    // A paused turn may hold nothing but the search so far.
    if (reply.text.isEmpty() && !reply.pausedContent)
        return AIProviderError::emptyResponse();
    reply.citations = extractProviderCitations(body);
    return reply;
}

} // namespace lirn
