#pragma once

#include <QString>

namespace lirn {

/// The music service's error: a case with its payload and a fixed user-facing text.
class MusicServiceError {
public:
    enum class Code {
        /// An item could not be found in Apple Music; the payload is the item's name.
        itemNotFound,
    };

    /// The item named could not be found in Apple Music.
    static MusicServiceError itemNotFound(const QString &name);

    Code code() const { return m_code; }
    /// The payload: the name of the item for itemNotFound.
    const QString &name() const { return m_name; }
    /// The user-facing text; always present.
    QString errorDescription() const;

    bool operator==(const MusicServiceError &other) const = default;

private:
    MusicServiceError(Code code, QString name) : m_code(code), m_name(std::move(name)) {}

    Code m_code;
    QString m_name;
};

} // namespace lirn
