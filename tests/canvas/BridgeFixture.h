#pragma once

#include "RecordingJavaScriptRunner.h"
#include "canvas/TldrawCanvasBridge.h"
#include "core/Defaults.h"
#include "support/TempXdg.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace lirn::test {

/// A bridge on a real defaults file in a temporary folder, talking to a recording runner.
struct BridgeFixture {
    TempXdg xdg;
    std::unique_ptr<Defaults> defaults =
        std::make_unique<Defaults>(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    std::unique_ptr<TldrawCanvasBridge> bridge = std::make_unique<TldrawCanvasBridge>(*defaults);
    std::unique_ptr<RecordingJavaScriptRunner> runner = std::make_unique<RecordingJavaScriptRunner>();

    explicit BridgeFixture(bool ready = true) {
        bridge->attachRunner(runner.get());
        bridge->setIsReady(ready);
    }
};

/// Any JSON value from its text (scalars too); "<absent>" stands for a missing payload.
inline std::optional<QJsonValue> payloadFromText(const QString &text) {
    if (text == QLatin1String("<absent>"))
        return std::nullopt;
    const QJsonDocument wrapped =
        QJsonDocument::fromJson((QStringLiteral("[") + text + QStringLiteral("]")).toUtf8());
    Q_ASSERT(wrapped.isArray());
    return wrapped.array().at(0);
}

inline QJsonObject objectFromText(const QString &text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace lirn::test
