#pragma once

#include "canvas/CurateEntityMix.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/WebCanvasCard.h"
#include "store/SemanticLensPreset.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace lirn {

class Defaults;
class MusicService;
class StoreContext;

/// The sonic map's service: the state the window's overlays show, the saved lenses and the
/// page's map and find-similar requests.
///
/// The saved lenses are read for real. Embedding cards and computing maps are not built yet:
/// a map request is answered with notBuiltText() as its error, which the page shows in the
/// map, and find-similar reports the same text in lastError.
class EmbeddingService : public QObject {
    Q_OBJECT
public:
    static QString notBuiltText();
    /// The defaults key of the saved lenses.
    static QString savedLensesKey();

    explicit EmbeddingService(Defaults *defaults, QObject *parent = nullptr);
    ~EmbeddingService() override;

    const std::optional<QUuid> &activeBoardID() const { return m_activeBoardID; }
    bool isWorking() const { return m_isWorking; }
    const QString &statusMessage() const { return m_statusMessage; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    void setLastError(const std::optional<QString> &error);
    const QList<SemanticLensPreset> &savedLenses() const { return m_savedLenses; }

    /// Reads "lirn.savedSemanticLenses"; missing or unreadable data gives no lenses.
    void loadSavedLenses();

    /// Answers the page's map request for the bridge's current board.
    QCoro::Task<void> handleMapRequest(TldrawCanvasBridge::MapRequest request, TldrawCanvasBridge *bridge,
                                       MusicService *music, StoreContext *knowledge, StoreContext *workspace);
    /// Neighbours of a card across boards.
    QCoro::Task<void> findSimilar(WebCanvasCard card, int limit, std::optional<CurateEntityMix> mix,
                                  TldrawCanvasBridge *bridge, MusicService *music, StoreContext *knowledge);

signals:
    void activeBoardIDChanged();
    void isWorkingChanged();
    void statusMessageChanged();
    void lastErrorChanged();
    void savedLensesChanged();

private:
    Defaults *m_defaults;
    std::optional<QUuid> m_activeBoardID;
    bool m_isWorking = false;
    QString m_statusMessage;
    std::optional<QString> m_lastError;
    QList<SemanticLensPreset> m_savedLenses;
};

} // namespace lirn
