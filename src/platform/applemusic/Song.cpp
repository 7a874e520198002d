/*
 * Reads song fields from the resource's JSON attributes on each call; Song adds no stored fields
 * of its own. A missing value comes back as an empty optional. previews() builds the asset list,
 * and previewURL() takes its link from that list's first entry.
 */
#include "platform/applemusic/Song.h"

#include "core/Json.h"

#include <QJsonArray>

namespace lirn::applemusic {

std::optional<QString> Song::artistName() const {
    return stringAttribute(u"artistName");
}

std::optional<QString> Song::albumName() const {
    return stringAttribute(u"albumName");
}

std::optional<QString> Song::composerName() const {
    return stringAttribute(u"composerName");
}

std::optional<int> Song::trackNumber() const {
    if (const auto number = intAttribute(u"trackNumber"))
        return int(*number);
    return std::nullopt;
}

std::optional<int> Song::discNumber() const {
    if (const auto number = intAttribute(u"discNumber"))
        return int(*number);
    return std::nullopt;
}

std::optional<qint64> Song::durationInMillis() const {
    return intAttribute(u"durationInMillis");
}

std::optional<double> Song::durationSeconds() const {
    // Read as a double and divided by 1000.0 so the fraction survives: 215500 gives 215.5.
    if (const auto millis = tolerantDouble(attributes(), u"durationInMillis"))
        return *millis / 1000.0;
    return std::nullopt;
}

std::optional<QString> Song::isrc() const {
    return stringAttribute(u"isrc");
}

QList<PreviewAsset> Song::previews() const {
    QList<PreviewAsset> assets;
    for (const QJsonObject &object : tolerantObjectArray(attributes(), u"previews")) {
        PreviewAsset asset;
        if (const auto text = tolerantString(object, u"url")) {
            const QUrl url(*text, QUrl::StrictMode);
            // A relative link such as "clip.m4a" is valid to QUrl but has no scheme, so url stays
            // empty. The entry is still appended below, so when it comes first previewURL()
            // returns nothing instead of moving on to the next.
            if (url.isValid() && !url.scheme().isEmpty())
                asset.url = url;
        }
        asset.hlsURL = tolerantString(object, u"hlsUrl");
        assets.append(asset);
    }
    return assets;
}

std::optional<QUrl> Song::previewURL() const {
    const QList<PreviewAsset> assets = previews();
    if (assets.isEmpty() || assets.first().url.isEmpty())
        return std::nullopt;
    return assets.first().url;
}

} // namespace lirn::applemusic
