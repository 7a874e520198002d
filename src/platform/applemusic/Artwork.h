#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace lirn::applemusic {

/// The artwork of a catalog or library item: a URL template ("…/{w}x{h}bb.jpg") with the
/// image's largest size and its average colours ("bgColor", "textColor1"…"textColor4", as
/// six hexadecimal digits without "#").
class Artwork {
public:
    Artwork() = default;
    /// Reads the API's artwork object; absent when it is not an object or has no "url" text.
    static std::optional<Artwork> fromJson(const QJsonValue &value);

    QString urlTemplate() const { return m_urlTemplate; }
    /// The largest size the image exists in (0 when the API gives none).
    int maximumWidth() const { return m_width; }
    int maximumHeight() const { return m_height; }

    /// The image link for the wanted size: every "{w}" and "{h}" replaced by the numbers,
    /// "{c}" by "bb" and "{f}" by "jpg". Invalid when the template is empty, a size is not
    /// positive or the result does not parse. The scheme is left as the API gave it: callers
    /// decide which schemes they accept.
    QUrl url(int width, int height) const;
    /// A template with the same replacements as url(), as text.
    static QString filledTemplate(const QString &urlTemplate, int width, int height);

    /// The background colour as "#RRGGBB" (upper case), when the API gave a valid one.
    std::optional<QString> backgroundColorHex() const;
    /// The background colour as 0xRRGGBB.
    std::optional<quint32> backgroundColorRgb() const;
    /// Text colour 1 to 4 as "#RRGGBB", when given.
    std::optional<QString> textColorHex(int index) const;

    /// The artwork object in the API's own form (keys as read).
    QJsonObject toJson() const { return m_json; }

    bool operator==(const Artwork &other) const { return m_json == other.m_json; }

private:
    QJsonObject m_json;
    QString m_urlTemplate;
    int m_width = 0;
    int m_height = 0;
};

} // namespace lirn::applemusic
