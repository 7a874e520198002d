/*
 * Turns an artwork object from JSON into image links and colours. fromJson keeps the whole object
 * beside the template and size, and the colour methods parse their keys from it on each call. A
 * colour goes from text to a number and back, so differently written input comes out in one form.
 */
#include "platform/applemusic/Artwork.h"

#include "core/Json.h"

namespace lirn::applemusic {

namespace {

// Surrounding spaces and one leading "#" are dropped, then exactly six digits must remain:
// "#1a2B3c" gives 0x1A2B3C, while "fff" gives nothing.
std::optional<quint32> parseHexColour(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    QString digits = text->trimmed();
    if (digits.startsWith(u'#'))
        digits.remove(0, 1);
    if (digits.size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return quint32(value);
}

QString hexText(quint32 rgb) {
    // Padding to six digits keeps leading zeros, so 0x00FF0A becomes "#00FF0A" and not "#FF0A".
    return u'#' + QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace

std::optional<Artwork> Artwork::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QString> url = tolerantString(object, u"url");
    if (!url || url->isEmpty())
        return std::nullopt;
    Artwork artwork;
    // Kept whole because the colours, toJson and the comparison all work from it.
    artwork.m_json = object;
    artwork.m_urlTemplate = *url;
    artwork.m_width = int(tolerantInt(object, u"width").value_or(0));
    artwork.m_height = int(tolerantInt(object, u"height").value_or(0));
    return artwork;
}

QString Artwork::filledTemplate(const QString &urlTemplate, int width, int height) {
    // For 300 by 200, "{w}x{h}{c}.{f}" becomes "300x200bb.jpg"; text without placeholders passes
    // unchanged.
    QString text = urlTemplate;
    text.replace(QLatin1String("{w}"), QString::number(width));
    text.replace(QLatin1String("{h}"), QString::number(height));
    text.replace(QLatin1String("{c}"), QLatin1String("bb"));
    text.replace(QLatin1String("{f}"), QLatin1String("jpg"));
    return text;
}

QUrl Artwork::url(int width, int height) const {
    if (m_urlTemplate.isEmpty() || width <= 0 || height <= 0)
        return {};
    const QUrl url(filledTemplate(m_urlTemplate, width, height), QUrl::StrictMode);
    // A relative link can parse as valid, so a missing scheme is refused separately.
    if (!url.isValid() || url.scheme().isEmpty())
        return {};
    return url;
}

std::optional<quint32> Artwork::backgroundColorRgb() const {
    return parseHexColour(tolerantString(m_json, u"bgColor"));
}

std::optional<QString> Artwork::backgroundColorHex() const {
    if (const auto rgb = backgroundColorRgb())
        return hexText(*rgb);
    return std::nullopt;
}

std::optional<QString> Artwork::textColorHex(int index) const {
    // The index becomes part of the key, 1 giving "textColor1", so numbers outside 1 to 4 are
    // turned away before the lookup.
    if (index < 1 || index > 4)
        return std::nullopt;
    if (const auto rgb = parseHexColour(tolerantString(m_json, QStringLiteral("textColor%1").arg(index))))
        return hexText(*rgb);
    return std::nullopt;
}

} // namespace lirn::applemusic
