/*
 * Turns values into the JSON and number text that page scripts carry, and music items into JSON
 * objects. The text functions check their input first and return nullopt for a non-finite number
 * or an unpaired surrogate; isSendableJson does this for whole trees. The two item functions start
 * from commonItemKeys and differ in artwork and flags. They do not check their texts, so that
 * check falls to jsonValueText when the object is written.
 */
#include "canvas/page/PageScriptEncoding.h"

#include "core/Json.h"
#include "music/MusicItemSummary.h"

#include <QLocale>

#include <cmath>

namespace lirn::pagescript {

// Walks the tree depth first and stops at the first value that cannot be sent. The check has to
// come before writing, because Qt's JSON writer turns a NaN or an infinity into null without
// reporting it.
bool isSendableJson(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Double:
        return std::isfinite(value.toDouble());
    case QJsonValue::String:
        return value.toString().isValidUtf16();
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array) {
            if (!isSendableJson(element))
                return false;
        }
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.key().isValidUtf16() || !isSendableJson(it.value()))
                return false;
        }
        return true;
    }
    case QJsonValue::Null:
    case QJsonValue::Bool:
        return true;
    case QJsonValue::Undefined:
        return false;
    }
    return false;
}

// A bare text, number, bool or null is refused even when sendable; single texts and numbers go
// through stringLiteral and number.
std::optional<QString> jsonValueText(const QJsonValue &value) {
    if ((!value.isObject() && !value.isArray()) || !isSendableJson(value))
        return std::nullopt;
    return QString::fromUtf8(compactJson(value));
}

std::optional<QString> stringLiteral(const QString &text) {
    if (!text.isValidUtf16())
        return std::nullopt;
    return QString::fromUtf8(compactJson(QJsonValue(text)));
}

std::optional<QString> number(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Whole numbers come out of QString::number without a point, so 3 becomes "3" and then "3.0";
    // 0.5 already has a point and "1e+21" an exponent, so both stay as they are.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

namespace {

// A note has no kind of its own on this path: it goes out as "song", as does a value outside the
// enum.
QString pageKind(CanvasNodeKind kind) {
    switch (kind) {
    case CanvasNodeKind::album:
    case CanvasNodeKind::playlist:
    case CanvasNodeKind::artist:
        return rawValue(kind);
    case CanvasNodeKind::song:
    case CanvasNodeKind::note:
        break;
    }
    return QStringLiteral("song");
}

QJsonObject commonItemKeys(const MusicItemSummary &item) {
    QJsonObject object{{QStringLiteral("musicKitId"), item.id},
                       {QStringLiteral("kind"), pageKind(item.kind)},
                       {QStringLiteral("title"), item.title},
                       {QStringLiteral("subtitle"), item.subtitle}};
    putOptional(object, QStringLiteral("albumTitle"), item.albumTitle);
    putOptional(object, QStringLiteral("releaseYear"), item.releaseYear);
    putOptional(object, QStringLiteral("durationSeconds"), item.durationSeconds);
    return object;
}

} // namespace

QJsonObject catalogItemDictionary(const MusicItemSummary &item) {
    QJsonObject object = commonItemKeys(item);
    if (item.artworkURLString && !item.artworkURLString->isEmpty())
        object.insert(QStringLiteral("artworkUrl"), *item.artworkURLString);
    // Both flags are written only when true, so a missing key stands for false.
    if (item.isLibraryItem)
        object.insert(QStringLiteral("inLibrary"), true);
    if (item.isFavorite)
        object.insert(QStringLiteral("isFavorite"), true);
    return object;
}

QJsonObject addedItemDictionary(const MusicItemSummary &item) {
    QJsonObject object = commonItemKeys(item);
    object.insert(QStringLiteral("artworkUrl"),
                  item.artworkURLString.value_or(QStringLiteral("lirn-art://item/") + item.id));
    return object;
}

} // namespace lirn::pagescript
