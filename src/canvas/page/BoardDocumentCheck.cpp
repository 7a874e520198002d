/*
 * Decides whether a text may be taken as a board document, and repairs text with broken UTF-16.
 * The refusal check measures the length, then the bracket depth by a plain scan, and only then
 * parses the text and looks at its root; the first failure gives the reason, and an empty string
 * means accepted. The repair works on a single string or, recursively, on a whole JSON value, keys
 * included.
 */
#include "canvas/page/BoardDocumentCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace lirn {

namespace {

const QString documentVersion = QStringLiteral("reactflow-1");

} // namespace

// Counts open brackets outside strings without checking that they match, which is left to the
// parser: {"a":[1,"["]} gives 2, as the quoted bracket is skipped. With stopAbove 2, a third level
// ends the scan at once with 3.
int BoardDocumentCheck::nestingDepth(QStringView text, int stopAbove) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (inString) {
            // Steps over the escaped character, so \" does not end the string.
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'{' || c == u'[') {
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > stopAbove)
                    return deepest;
            }
        } else if (c == u'}' || c == u']') {
            --depth;
        }
    }
    return deepest;
}

QString BoardDocumentCheck::refusalReason(const QString &text, qint64 itemCount) {
    if (text.size() > maximumLength)
        return QStringLiteral("the document is larger than a board document may be");
    if (nestingDepth(text) > maximumDepth)
        return QStringLiteral("the document is nested too deeply");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("the document is not a JSON object");
    const QJsonObject root = document.object();
    if (root.value(QLatin1String("version")).toString() != documentVersion)
        return QStringLiteral("the document is not a board document");
    const QJsonValue nodes = root.value(QLatin1String("nodes"));
    if (!nodes.isArray() || !root.value(QLatin1String("edges")).isArray())
        return QStringLiteral("the document has no node or edge list");
    // Every counted card is a node of the document.
    if (itemCount < 0 || itemCount > nodes.toArray().size())
        return QStringLiteral("the card count does not fit the document");
    return {};
}

QString BoardDocumentCheck::wellFormed(const QString &text) {
    if (text.isValidUtf16())
        return text;
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // A high half followed by a low half is kept, as in D83D DE00; D83D before a letter falls
        // through and becomes U+FFFD, so the length stays the same.
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

QJsonValue BoardDocumentCheck::wellFormed(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String:
        return wellFormed(value.toString());
    case QJsonValue::Array: {
        QJsonArray array;
        for (const QJsonValue &element : value.toArray())
            array.append(wellFormed(element));
        return array;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QJsonObject out;
        // Keys that become equal after the repair leave one entry, with the value inserted last.
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(wellFormed(it.key()), wellFormed(it.value()));
        return out;
    }
    default:
        return value;
    }
}

} // namespace lirn
