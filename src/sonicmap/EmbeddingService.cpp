#include "sonicmap/EmbeddingService.h"

#include "core/Defaults.h"

#include <QJsonObject>

namespace lirn {

QString EmbeddingService::notBuiltText() {
    return QStringLiteral("The sonic map is not built yet in this version of Lirn.");
}

QString EmbeddingService::savedLensesKey() {
    return QStringLiteral("lirn.savedSemanticLenses");
}

EmbeddingService::EmbeddingService(Defaults *defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults) {}

EmbeddingService::~EmbeddingService() = default;

void EmbeddingService::setLastError(const std::optional<QString> &error) {
    if (m_lastError == error)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

void EmbeddingService::loadSavedLenses() {
    QList<SemanticLensPreset> lenses;
    if (m_defaults) {
        const QByteArray data = m_defaults->data(savedLensesKey());
        if (!data.isEmpty())
            lenses = SemanticLensPreset::listFromJson(data).value_or(QList<SemanticLensPreset>());
    }
    if (lenses == m_savedLenses)
        return;
    m_savedLenses = lenses;
    emit savedLensesChanged();
}

QCoro::Task<void> EmbeddingService::handleMapRequest(TldrawCanvasBridge::MapRequest request,
                                                     TldrawCanvasBridge *bridge, MusicService *,
                                                     StoreContext *, StoreContext *) {
    if (bridge)
        bridge->sendMapResult(
            QJsonObject{{QStringLiteral("id"), request.id}, {QStringLiteral("error"), notBuiltText()}});
    co_return;
}

QCoro::Task<void> EmbeddingService::findSimilar(WebCanvasCard, int, std::optional<CurateEntityMix>,
                                                TldrawCanvasBridge *, MusicService *, StoreContext *) {
    setLastError(notBuiltText());
    co_return;
}

} // namespace lirn
