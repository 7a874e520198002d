#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// A saved two-axis lens (or the principal-component map when isPCA).
struct SemanticLensPreset {
    QString id;
    QString name;
    QString leftLabel;
    QString rightLabel;
    QString bottomLabel;
    QString topLabel;
    QString leftPrompt;
    QString rightPrompt;
    QString bottomPrompt;
    QString topPrompt;
    bool isPCA = false;

    bool operator==(const SemanticLensPreset &other) const = default;

    /// Compact JSON with all eleven keys in declaration order.
    QByteArray toJson() const;
    /// Strict: every key required with its type; extra keys ignored.
    static std::optional<SemanticLensPreset> fromJson(const QJsonObject &object, QString *error = nullptr);

    /// A JSON array of presets, each in declaration key order (the stored and page form).
    static QByteArray listToJson(const QList<SemanticLensPreset> &presets);
    /// Fails as a whole on any bad element or when the text is no JSON array.
    static std::optional<QList<SemanticLensPreset>> listFromJson(const QByteArray &text,
                                                                 QString *error = nullptr);
};

size_t qHash(const SemanticLensPreset &preset, size_t seed = 0);

} // namespace lirn
