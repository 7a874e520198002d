#pragma once

// A note on names: `TldrawCanvasBridge`, `TldrawCanvasView` and the board field
// `tldrawSnapshotJSON` keep the names the product has always used for them. The page itself is
// built on React Flow (canvas-web/), and the only board document version the app knows is
// "reactflow-1". See CONTRIBUTING.md for the words used around the bridge.

#include "ai/ResearchAction.h"
#include "ai/page/CurateEntityMix.h"
#include "ai/page/MapRequest.h"
#include "ai/page/ResearchJob.h"
#include "ai/page/WebCanvasCard.h"
#include "ai/page/WebCanvasManifestItem.h"
#include "canvas/host/JavaScriptRunner.h"
#include "canvas/page/CanvasMenuRequest.h"
#include "canvas/page/PageSidePanels.h"
#include "canvas/page/SeedLayout.h"
#include "canvas/page/WebCanvasEdgeSelection.h"
#include "canvas/page/WebCardContext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QWebEngineView;
class QWidget;

namespace lirn {

class CanvasMenuTarget;
class CanvasMusicSource;
class CanvasPairedRecordings;
class CanvasPreviewPlayer;
class CanvasTask;
class Defaults;
struct CanvasBoard;
struct MusicItemSummary;
struct SemanticLensPreset;

/// Failures of the bridge that the user sees.
enum class CanvasBridgeError {
    /// The stored document of a board could not be handed to the page.
    boardDocumentUnreadable,
    /// The page reported a document that was not stored (another board, or not a board document).
    snapshotRefused,
};

/// The fixed user-facing text of an error.
QString canvasBridgeErrorText(CanvasBridgeError error);

/// The application's side of the canvas page: the one object through which every part of the
/// application reaches the page, and through which the page's messages reach the application.
/// Lives on the main thread for the life of the process (the log-out reset makes a new one).
///
/// The host view provides:
///  - attachView() with each web view it creates (after setIsReady(false)), and routes every
///    checked page message to handleMessage() on the main thread;
///  - setPreviewPlayer() with the card preview playback and setPairedRecordings() with the
///    paired-recordings matcher (the bridge owns both; until set, "preview", "stopPreview" and
///    "playWorks" do nothing);
///  - loadBoard() on appearing and on a board change, setTheme() on an appearance change,
///    addMusicItems() for drops, stopPreview() when the view goes, restoreShownBoard() after
///    its page process ended and the page was loaded again.
/// The composition root provides the callback slots below, setPreviewService() (a
/// MusicServiceCanvasSource made for the music service), and the providers nativeRecords
/// (the store's fetchNativeContent), researchHistoryRows and sharedResearchSources.
/// A refused board load shows boardLoadError() (and boardLoadFailed()) in the status line.
class TldrawCanvasBridge : public QObject {
    Q_OBJECT
public:
    // ---- Payload records of the page's messages (decode-only, strict) ----------------------
    // Those of "playWorks", "playSequence", "selectionChanged" and "requestAIAction" are page
    // records in canvas/page/ (WebPlayWorksRequest, WebPlaySequenceRequest, WebSelectionChange,
    // WebAIActionRequest).

    /// "enqueueItem".
    struct EnqueuePayload {
        WebCanvasCard item;
        bool playNext = false;
        static std::optional<EnqueuePayload> fromJson(const QJsonObject &object);
    };
    /// "exportPlaylist".
    struct ExportPayload {
        QString name;
        QList<WebCanvasCard> items;
        static std::optional<ExportPayload> fromJson(const QJsonObject &object);
    };
    /// "openExternalURL".
    struct UrlPayload {
        QString url;
        static std::optional<UrlPayload> fromJson(const QJsonObject &object);
    };
    /// "searchCatalog".
    struct SearchPayload {
        QString query;
        std::optional<QString> scope;
        static std::optional<SearchPayload> fromJson(const QJsonObject &object);
    };
    /// "fetchQuickInsertDefaults".
    struct DefaultsPayload {
        std::optional<QString> scope;
        static std::optional<DefaultsPayload> fromJson(const QJsonObject &object);
    };
    /// "promptAIPopulate".
    struct PromptPayload {
        QString prompt;
        static std::optional<PromptPayload> fromJson(const QJsonObject &object);
    };
    /// A board document as the page reports it ("snapshotChanged", takePendingSnapshot()).
    struct Snapshot {
        QUuid boardID;
        QString snapshotJSON;
        qint64 itemCount = 0;
        bool edited = false;
        static std::optional<Snapshot> fromJson(const QJsonObject &object);
    };

    /// Rows for the page's research library, or the description of the failure to build them.
    struct ResearchRows {
        QJsonArray rows;
        /// Non-empty when the rows could not be built.
        QString error;
    };

    explicit TldrawCanvasBridge(Defaults &defaults, QObject *parent = nullptr);
    ~TldrawCanvasBridge() override;

    // ---- Callback slots (filled by the main window; an empty slot drops its message) --------

    std::function<void(const WebCanvasCard &card)> onPlayItem;
    std::function<void(const WebCanvasCard &card, bool playNext)> onEnqueueItem;
    std::function<void(const QList<WebCanvasCard> &cards, const QString &contextLabel, bool resume)>
        onPlaySequence;
    std::function<void(const QString &name, const QList<WebCanvasCard> &cards)> onExportPlaylist;
    std::function<void()> onTogglePlayPause;
    std::function<void(const WebCanvasCard &card)> onToggleFavorite;
    std::function<void(const WebCanvasCard &card)> onOpenInAppleMusic;
    std::function<void()> onCancelQuickSearch;
    std::function<void(const QString &query, const QString &scope)> onSearchCatalog;
    std::function<void(const QString &scope)> onFetchQuickInsertDefaults;
    std::function<void(const WebCanvasCard &card)> onFetchContextualSuggestions;
    std::function<void(const WebCanvasCard &card)> onFetchCardTracks;
    /// First step of every research result sent to the page.
    std::function<void()> onResearchPreview;
    std::function<void()> onOpenAIPanel;
    /// "mapRequest", answered through sendMapResult(); awaited inside the map task, at most one
    /// runs at a time.
    std::function<QCoro::Task<void>(const MapRequest &request)> onMapRequest;
    std::function<void()> onAddFavoritesToBoard;
    std::function<void(const QString &prompt)> onCurateFromSearch;
    std::function<void(const QString &prompt)> onPromptAIPopulate;
    /// Stores a reported document; true when the board was found and saved.
    std::function<bool(const QUuid &boardID, const QString &snapshotJSON, qint64 itemCount, bool edited)>
        onSnapshotChanged;
    std::function<void(ResearchAction action, const QList<WebCanvasCard> &cards,
                       const std::optional<QString> &edgeID, std::optional<CurateEntityMix> mix)>
        onRequestAIAction;
    std::function<void()> onReady;

    // ---- Providers and platform hooks (replaceable in tests) --------------------------------

    /// Opens a link in the user's browser; defaults to the desktop's handler. Only links that
    /// pass isPublicLink() ever reach it.
    std::function<void(const QUrl &url)> openUrl;
    /// Puts plain text on the clipboard; defaults to the application clipboard.
    std::function<void(const QString &text)> copyToClipboard;
    /// The native cards, zones and connections of a board, for the seed layout of a board that
    /// has no document. Unset: no native records.
    std::function<BoardNativeRecords(const QUuid &boardID)> nativeRecords;
    /// The research-history rows for the page's research library (other boards' entries
    /// marked "otherBoard"). Unset: no rows.
    std::function<ResearchRows()> researchHistoryRows;
    /// The sources cited across all boards' research histories. Unset: none.
    std::function<ResearchRows()> sharedResearchSources;

    // ---- The page connection ----------------------------------------------------------------

    /// Points the bridge at a web view (held weakly: it lapses when the view goes). Creates
    /// the view's script runner as a child of the view, or reuses the one it has.
    void attachView(QWebEngineView *view);
    /// Points the bridge at any script runner (held weakly). attachView() uses this.
    void attachRunner(JavaScriptRunner *runner);
    /// The runner of the current view; null when there is none.
    JavaScriptRunner *javaScriptRunner() const;
    /// The widget that shows the page; null when there is none.
    QWidget *webView() const;

    bool isReady() const { return m_isReady; }
    void setIsReady(bool ready);

    /// Evaluates a script of the caller's own in the page (menu commands, now playing); needs
    /// the web view only.
    void runScript(const QString &script);
    /// Evaluates a script and awaits its outcome; fails at once without a web view.
    QCoro::Task<JavaScriptResult> evaluateScript(QString script);

    // ---- State ------------------------------------------------------------------------------

    CurateEntityMix resultMix() const { return m_resultMix; }
    /// Stores the raw value under "lirn.resultMix" on every write.
    void setResultMix(CurateEntityMix mix);

    /// The board the page shows, whose research history research reads and extends (records
    /// are values: research fetches it from the store by this id).
    std::optional<QUuid> researchBoardID() const { return m_researchBoardID; }
    std::optional<QUuid> currentBoardID() const { return m_currentBoardID; }

    const QList<WebCanvasCard> &selectedCards() const { return m_selectedCards; }
    void setSelectedCards(const QList<WebCanvasCard> &cards);
    const std::optional<WebCanvasEdgeSelection> &selectedEdge() const { return m_selectedEdge; }
    void setSelectedEdge(const std::optional<WebCanvasEdgeSelection> &edge);

    /// The board of a load that waits for the page to become ready, if any.
    std::optional<QUuid> pendingBoardLoadID() const;
    /// The theme of that load (false when it keeps the current theme).
    std::optional<bool> pendingBoardLoadIsDark() const;

    bool mapVisible() const { return m_mapVisible; }
    void setMapVisible(bool visible);
    /// Where the page's open side panels are; none until the page says.
    const PageSidePanels &sidePanels() const { return m_sidePanels; }
    void setSidePanels(const PageSidePanels &panels);
    /// The latest map task (finished, cancelled or running); null before the first request.
    CanvasTask *mapTask() const { return m_mapTask.get(); }

    bool browseVisible() const { return m_browseVisible; }
    void setBrowseVisible(bool visible);
    bool boardVisible() const { return m_boardVisible; }
    /// Every write sends the page's inert flag again (syncBoardInert()).
    void setBoardVisible(bool visible);

    /// The music service for previews and paired recordings (held weakly).
    CanvasMusicSource *previewService() const;
    void setPreviewService(CanvasMusicSource *service);

    /// Takes ownership of the card preview playback.
    void setPreviewPlayer(std::unique_ptr<CanvasPreviewPlayer> player);
    CanvasPreviewPlayer *previewPlayer() const { return m_previewPlayer.get(); }
    /// Takes ownership of the paired-recordings matcher.
    void setPairedRecordings(std::unique_ptr<CanvasPairedRecordings> matcher);
    CanvasPairedRecordings *pairedRecordings() const { return m_pairedRecordings.get(); }

    const QList<ResearchJob> &canvasJobs() const { return m_canvasJobs; }

    /// The text shown when a board could not be loaded into the page; empty otherwise.
    QString boardLoadError() const { return m_boardLoadError; }

    // ---- Page messages ----------------------------------------------------------------------

    /// Handles one page message. payload is the value posted under "payload", or none when the
    /// key was absent. Unknown types and payloads that do not decode are dropped silently.
    void handleMessage(const QString &type, const std::optional<QJsonValue> &payload);
    /// Every message type handleMessage() acts on.
    static QStringList knownMessageTypes();

    // ---- Page functions ---------------------------------------------------------------------

    /// Sends the research library (this board's history and the sources shared across boards)
    /// to the page's research panel.
    void showResearchLibrary();
    /// Asks the page to run a whole-board action (missing or liner; any other does nothing) on
    /// its own music cards, as its board menu does; the page answers with "requestAIAction".
    void researchWholeBoardOnPage(ResearchAction action);
    void focusShape(const QString &shapeID);
    void addMusicItem(const MusicItemSummary &item, std::optional<QPointF> position = std::nullopt);
    /// Adds items dropped together as one edit (one undo step), laid out by the page so none
    /// covers another card. A drop before the page is ready waits for the board's load.
    void addMusicItems(const QList<MusicItemSummary> &items, std::optional<QPointF> position = std::nullopt);
    /// The page's cards with their frames; empty on every failure.
    QCoro::Task<QList<WebCanvasManifestItem>> manifest();
    /// favoriteIDs in the set's own order, one [title, subtitle] pair per favourite song.
    void sendFavorites(const QSet<QString> &favoriteIDs, const QList<MusicItemSummary> &favoriteSongs);
    void toggleMap(const QList<SemanticLensPreset> &presets);
    /// Tells a ready page that the key the sonic map embeds with changed (see followEmbeddingKey).
    void embeddingKeyChanged();
    /// Pulls the page's unreported document into onSnapshotChanged; true when nothing was
    /// pending or it was saved.
    QCoro::Task<bool> takePendingSnapshot();
    QCoro::Task<bool> canDiscardDraft(QUuid boardID);
    void sendSearchResults(const QList<MusicItemSummary> &items, bool localFirst, bool catalogFailed);
    void sendCardTracks(const QString &shapeID, const QList<MusicItemSummary> &tracks);
    void applyAIGeneration(const QJsonObject &payload);
    void sendResearchResult(const QJsonObject &result);
    void sendMapResult(const QJsonObject &result);
    QCoro::Task<std::optional<WebCardContext>> cardContext(std::optional<QString> shapeID,
                                                           std::optional<QString> musicKitID,
                                                           std::optional<QString> title);
    /// shapeIdLiteral is the shape id already encoded as a JSON string literal.
    void sendPreviewStatus(const QString &shapeIdLiteral, const QString &state);
    /// Sends "document.body.inert = ..." for the current boardVisible (only to a ready page).
    void syncBoardInert();
    /// Feeds a reported document to onSnapshotChanged; false when it does not decode or is
    /// refused. Only documents for the shown board (or the one the page just left) that read as
    /// board documents are handed over; a refused one raises snapshotRefused(). Unpaired
    /// surrogates in its texts become U+FFFD.
    bool handleSnapshot(const std::optional<QJsonValue> &payload);

    /// Starts the card preview playback for the card (replacing any running one).
    void startPreview(const WebCanvasCard &card);
    /// Stops any running card preview without telling the page.
    void stopPreview();

    // ---- Board loading ----------------------------------------------------------------------

    /// Shows the board in the page; isDark none keeps the page's theme. Parked until the page
    /// is ready. A board whose document cannot be handed over is refused: the page keeps what
    /// it shows (made inert), the stored document stays untouched and boardLoadError() is set.
    void loadBoard(const CanvasBoard &board, std::optional<bool> isDark = std::nullopt);
    /// Drops every reference to a board that goes away (only when it is the current one).
    void forgetBoard(const QUuid &boardID);
    /// After the page was lost (its process ended) and is loading again: the board it showed,
    /// with the last document stored from it, is loaded again once the page is ready, with
    /// this theme. Nothing when no board was shown or a load is already waiting.
    void restoreShownBoard(bool isDark);
    /// Tells a ready page to switch theme.
    void setTheme(bool isDark);
    /// Whether the page leaves out the motion it can do without (the map turning into place),
    /// as the app's reduce-motion setting says; kept, and told again to a page that becomes
    /// ready while it is on.
    void setReduceMotion(bool reduce);
    bool reducesMotion() const { return m_reduceMotion; }

    // ---- Listening and research activity ----------------------------------------------------

    /// Records that the card became the playing entry of a queue started from the board.
    void recordListening(const QUuid &boardID, const QString &shapeID,
                         const QList<QMap<QString, QString>> &remaining);
    /// The cards of the board heard from a queue started on it (its "heard" list).
    QStringList heardShapeIDs(const QUuid &boardID) const;
    /// Sends the board's listening state to the page.
    void sendListeningState(const QUuid &boardID);
    /// Hands over the research job list; the current board's jobs are marked on the page.
    void setCanvasJobs(const QList<ResearchJob> &jobs);

    // ---- Card hydration ---------------------------------------------------------------------

    /// Looks up the page's cards that have no catalog id and sends what was found, only while
    /// the board it started on is still shown.
    QCoro::Task<void> hydrateCards(CanvasMusicSource *music);

    // ---- Helpers shared with the host view --------------------------------------------------

    /// One menu level for a "canvasMenu" request; submenus built the same way.
    static QMenu *buildCanvasMenu(const QList<CanvasMenuRequest::Entry> &entries, CanvasMenuTarget *target,
                                  QWidget *parent);

signals:
    void webViewChanged();
    void isReadyChanged();
    void resultMixChanged();
    void researchBoardIDChanged();
    void currentBoardIDChanged();
    void selectedCardsChanged();
    void selectedEdgeChanged();
    void pendingBoardLoadChanged();
    void mapVisibleChanged();
    void sidePanelsChanged();
    void mapTaskChanged();
    void browseVisibleChanged();
    void boardVisibleChanged();
    void previewServiceChanged();
    void canvasJobsChanged();
    void boardLoadErrorChanged();
    /// A board's document could not be handed to the page; message is the user-facing text.
    void boardLoadFailed(const QUuid &boardID, const QString &message);
    /// A document the page reported was not stored; message is the user-facing text.
    void snapshotRefused(const QUuid &boardID, const QString &message);

private:
    struct PendingBoardLoad;

    // Messages (TldrawCanvasBridge_Messages.cpp).
    void handleReady();
    void handlePlayWorks(const std::optional<QJsonValue> &payload);
    void handleOpenExternalURL(const std::optional<QJsonValue> &payload);
    void handleMapVisible(const std::optional<QJsonValue> &payload);
    void handleMapRequest(const std::optional<QJsonValue> &payload);
    QCoro::Task<void> runMapTask(std::shared_ptr<CanvasTask> task, std::shared_ptr<CanvasTask> previous,
                                 MapRequest request);
    void handleCopyLinerNotes(const std::optional<QJsonValue> &payload);
    void handleCurateFromSearch(const std::optional<QJsonValue> &payload);
    void handleSelectionChanged(const std::optional<QJsonValue> &payload);
    void handleRequestAIAction(const std::optional<QJsonValue> &payload);

    // Menus (TldrawCanvasBridge_Menus.cpp).
    void showCanvasMenu(const CanvasMenuRequest &request);
    void finishMenu(qint64 id, qint64 selected);

    // Listening (TldrawCanvasBridge_Activity.cpp).
    void saveListening(const std::optional<QJsonValue> &payload);

    // Board loading (TldrawCanvasBridge_BoardLoading.cpp).
    void setCurrentBoard(std::optional<QUuid> boardID);
    void setPendingBoardLoad(std::unique_ptr<PendingBoardLoad> pending);
    void setBoardLoadError(const QString &text);
    void refuseBoardLoad(const QUuid &boardID);
    void refuseSnapshot(const QUuid &boardID, const QString &reason);

    // Page functions (TldrawCanvasBridge_Functions.cpp).
    /// Starts a script in the current view, if any; false when there is none.
    bool evaluateFireAndForget(const QString &script);
    void setMapTask(std::shared_ptr<CanvasTask> task);

    Defaults *m_defaults;
    QPointer<JavaScriptRunner> m_runner;
    bool m_isReady = false;
    bool m_reduceMotion = false;
    CurateEntityMix m_resultMix = CurateEntityMix::mixed;
    std::optional<QUuid> m_researchBoardID;
    std::optional<QUuid> m_currentBoardID;
    QList<WebCanvasCard> m_selectedCards;
    std::optional<WebCanvasEdgeSelection> m_selectedEdge;
    std::unique_ptr<PendingBoardLoad> m_pendingBoardLoad;
    /// The board last loaded, with the last document stored from the page since.
    std::unique_ptr<CanvasBoard> m_shownBoard;
    /// The board shown before the current one: its last document may still come in.
    std::optional<QUuid> m_leavingBoardID;
    /// Drops made before the page was ready, as scripts to run after the board's load.
    QStringList m_pendingDropScripts;
    bool m_mapVisible = false;
    PageSidePanels m_sidePanels;
    std::shared_ptr<CanvasTask> m_mapTask;
    bool m_browseVisible = false;
    bool m_boardVisible = false;
    QPointer<CanvasMusicSource> m_previewService;
    std::unique_ptr<CanvasPreviewPlayer> m_previewPlayer;
    std::unique_ptr<CanvasPairedRecordings> m_pairedRecordings;
    QList<ResearchJob> m_canvasJobs;
    QString m_boardLoadError;
    /// The board whose load was refused while boardLoadError() is set.
    std::optional<QUuid> m_failedBoardID;
};

} // namespace lirn
