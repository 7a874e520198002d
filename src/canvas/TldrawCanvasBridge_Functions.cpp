// The calls into the page: every function of window.lirnBridge that the application uses.

#include "canvas/TldrawCanvasBridge.h"
#include "canvas/page/BoardDocumentCheck.h"
#include "canvas/page/PageScriptEncoding.h"
#include "core/IDText.h"
#include "music/MusicItemSummary.h"
#include "store/CanvasBoard.h"
#include "store/SemanticLensPreset.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace lirn {

namespace {

// Puts one page call together as text. The arguments are joined as they stand, so each must
// already be a JavaScript literal: focusShape with the argument "a", quotes included, gives
// window.lirnBridge?.focusShape("a"). The ?. makes the call yield undefined instead of throwing
// while the page has no lirnBridge object; it does not cover a function missing from that object.
QString call(const QString &function, const QStringList &arguments) {
    return QStringLiteral("window.lirnBridge?.") + function + QLatin1Char('(') +
           arguments.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Keeps the order of the items, one array element for each; an empty list gives an empty array,
// which is still sent.
QJsonArray catalogItems(const QList<MusicItemSummary> &items) {
    QJsonArray array;
    for (const MusicItemSummary &item : items)
        array.append(pagescript::catalogItemDictionary(item));
    return array;
}

/// A widget that takes typed text; the keyboard stays with it while the user types.
bool isTextInput(const QWidget *widget) {
    // Focus can sit on a child inside an editor, so the parents are tested as well as the widget
    // itself. A null widget, meaning nothing has focus, skips the loop and gives false.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
            qobject_cast<const QPlainTextEdit *>(w))
            return true;
        // parentWidget() leads from a dialog on to the window that owns it. Without this stop, an
        // editor further up, in another window, would count as the one being typed in. The window
        // itself has already been tested at this point.
        if (w->isWindow())
            break;
    }
    return false;
}

} // namespace

void TldrawCanvasBridge::researchWholeBoardOnPage(ResearchAction action) {
    // Two actions have a call for the whole board here; any other value sends nothing.
    if (action == ResearchAction::missing)
        evaluateFireAndForget(QStringLiteral("window.lirnBridge?.researchBoard('missing')"));
    else if (action == ResearchAction::liner)
        evaluateFireAndForget(QStringLiteral("window.lirnBridge?.researchBoard('liner')"));
}

void TldrawCanvasBridge::showResearchLibrary() {
    // Both row sources are optional callbacks, and one that is not set stands for a default
    // ResearchRows. They run whether or not the page is ready, because that test comes later, in
    // sendResearchResult.
    const ResearchRows history = researchHistoryRows ? researchHistoryRows() : ResearchRows{};
    QJsonObject reply{{QStringLiteral("action"), researchActionRecordName(ResearchAction::library)}};
    // The reply holds either an error or both lists, never a part. An error in the history ends
    // the work before the shared sources are asked; an error in the shared sources leaves out the
    // history already read.
    if (!history.error.isEmpty()) {
        reply.insert(QStringLiteral("error"), history.error);
    } else {
        const ResearchRows shared = sharedResearchSources ? sharedResearchSources() : ResearchRows{};
        if (!shared.error.isEmpty()) {
            reply.insert(QStringLiteral("error"), shared.error);
        } else {
            reply.insert(QStringLiteral("history"), history.rows);
            reply.insert(QStringLiteral("shared"), shared.rows);
        }
    }
    sendResearchResult(reply);
}

void TldrawCanvasBridge::focusShape(const QString &shapeID) {
    if (!m_isReady)
        return;
    // An ID that cannot be written as a literal gives no value, and then no call is made.
    if (const auto literal = pagescript::stringLiteral(shapeID))
        evaluateFireAndForget(call(QStringLiteral("focusShape"), {*literal}));
}

void TldrawCanvasBridge::addMusicItem(const MusicItemSummary &item, std::optional<QPointF> position) {
    if (!m_isReady)
        return;
    const auto json = pagescript::jsonValueText(pagescript::addedItemDictionary(item));
    if (!json)
        return;
    // Without a position the page gets the item alone, and its further parameters are undefined.
    if (!position) {
        evaluateFireAndForget(call(QStringLiteral("addMusicItem"), {*json}));
        return;
    }
    const auto x = pagescript::number(position->x());
    const auto y = pagescript::number(position->y());
    // One coordinate that has no script form drops the whole call, so the page never gets an x
    // without its y.
    if (!x || !y)
        return;
    evaluateFireAndForget(call(QStringLiteral("addMusicItem"), {*json, *x, *y}));
}

void TldrawCanvasBridge::addMusicItems(const QList<MusicItemSummary> &items,
                                       std::optional<QPointF> position) {
    if (items.isEmpty())
        return;
    QJsonArray list;
    for (const MusicItemSummary &item : items)
        list.append(pagescript::addedItemDictionary(item));
    // The list is encoded as one value for one call: if that fails, none of the items is added.
    const auto json = pagescript::jsonValueText(list);
    if (!json)
        return;
    // With a position of (10, 20) the call gets three arguments, the list, 10 and 20; without one
    // it gets the list only.
    QStringList arguments{*json};
    if (position) {
        const auto x = pagescript::number(position->x());
        const auto y = pagescript::number(position->y());
        if (!x || !y)
            return;
        arguments << *x << *y;
    }
    // The script is finished text before readiness is looked at, so a drop that has to wait needs
    // neither the items nor the position any more. handleReady sends the waiting scripts after it
    // has loaded the pending board.
    const QString script = call(QStringLiteral("addMusicItems"), arguments);
    if (m_isReady) {
        evaluateFireAndForget(script);
        return;
    }
    // The drop was accepted: keep it for the board whose load waits for the page.
    if (m_currentBoardID)
        m_pendingDropScripts.append(script);
}

QCoro::Task<QList<WebCanvasManifestItem>> TldrawCanvasBridge::manifest() {
    // An empty list is also the answer when there is no page to ask or its reply cannot be read,
    // so a caller cannot tell these from a board without cards.
    if (!m_isReady || !m_runner)
        co_return {};
    const JavaScriptResult result =
        co_await evaluateScript(QStringLiteral("JSON.stringify(window.lirnBridge?.getManifest() ?? [])"));
    // From here on only the local result is used and no member, so the bridge may go during the
    // wait without harm to this function.
    if (result.failed || result.value.typeId() != QMetaType::QString)
        co_return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.value.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        co_return {};
    co_return WebCanvasManifestItem::listFromJson(document.array()).value_or(QList<WebCanvasManifestItem>());
}

void TldrawCanvasBridge::sendFavorites(const QSet<QString> &favoriteIDs,
                                       const QList<MusicItemSummary> &favoriteSongs) {
    // Each song goes as a two-element array, [title, subtitle], in a list of its own beside the
    // IDs.
    QJsonArray pairs;
    for (const MusicItemSummary &song : favoriteSongs)
        pairs.append(QJsonArray{song.title, song.subtitle});
    // A QSet has no fixed order, so the same favorites may arrive in a different order from one
    // call to the next.
    QJsonArray ids;
    for (const QString &id : favoriteIDs)
        ids.append(id);
    const auto idsText = pagescript::jsonValueText(ids);
    const auto pairsText = pagescript::jsonValueText(pairs);
    // Both lists must encode or neither is sent; the page never gets new IDs without the pairs
    // that belong to them.
    if (!idsText || !pairsText)
        return;
    evaluateFireAndForget(call(QStringLiteral("setFavorites"), {*idsText, *pairsText}));
}

void TldrawCanvasBridge::toggleMap(const QList<SemanticLensPreset> &presets) {
    if (!m_isReady)
        return;
    // The presets are turned into JSON by listToJson and not by pagescript, so their texts are
    // tested here. Half of a surrogate pair, such as U+D800 alone, has no UTF-8 form; one such
    // text in one preset stops the whole call.
    for (const SemanticLensPreset &preset : presets) {
        const QStringList texts{preset.id,           preset.name,     preset.leftLabel,  preset.rightLabel,
                                preset.bottomLabel,  preset.topLabel, preset.leftPrompt, preset.rightPrompt,
                                preset.bottomPrompt, preset.topPrompt};
        for (const QString &text : texts) {
            if (!text.isValidUtf16())
                return;
        }
    }
    evaluateFireAndForget(
        call(QStringLiteral("toggleMap"), {QString::fromUtf8(SemanticLensPreset::listToJson(presets))}));
}

void TldrawCanvasBridge::embeddingKeyChanged() {
    if (!m_isReady)
        return;
    evaluateFireAndForget(QStringLiteral("window.lirnBridge?.embeddingKeyChanged()"));
}

// True means that nothing is left to save: there is no page to ask, nothing is pending, or the
// pending snapshot was stored. False means that the script failed or the snapshot was not stored.
QCoro::Task<bool> TldrawCanvasBridge::takePendingSnapshot() {
    if (!m_isReady || !m_runner)
        co_return true;
    // The bridge can be destroyed while the script runs, and the result is handed to a member
    // afterwards, so the object is watched across the wait.
    QPointer<TldrawCanvasBridge> self(this);
    const JavaScriptResult result =
        co_await evaluateScript(QStringLiteral("window.lirnBridge?.takePendingSnapshot() ?? null"));
    if (result.failed)
        co_return false;
    if (!result.value.isValid() || result.value.isNull())
        co_return true;
    // A snapshot did arrive, but the object that would store it has gone, so it must not be
    // reported as saved.
    if (!self)
        co_return false;
    // Takes the same path as a snapshotChanged message, with the same checks, but here the caller
    // learns whether it was stored.
    co_return self->handleSnapshot(QJsonValue::fromVariant(result.value));
}

QCoro::Task<bool> TldrawCanvasBridge::canDiscardDraft(QUuid boardID) {
    if (!m_isReady || !m_runner)
        co_return true;
    const JavaScriptResult result = co_await evaluateScript(
        QStringLiteral("window.lirnBridge?.canDiscardDraft('") + idText(boardID) + QStringLiteral("')"));
    // Only a real boolean counts. A failed script, or the undefined of a page without a bridge
    // object, reads as no, so a draft is given up only on a clear true.
    if (result.failed || result.value.typeId() != QMetaType::Bool)
        co_return false;
    co_return result.value.toBool();
}

void TldrawCanvasBridge::sendSearchResults(const QList<MusicItemSummary> &items, bool localFirst,
                                           bool catalogFailed) {
    if (!m_isReady)
        return;
    const auto list = pagescript::jsonValueText(catalogItems(items));
    if (!list)
        return;
    // The flags go out as the bare words true and false; in quotes, "false" would be a non-empty
    // string and count as true in the page.
    const QString first = localFirst ? QStringLiteral("true") : QStringLiteral("false");
    const QString failed = catalogFailed ? QStringLiteral("true") : QStringLiteral("false");
    evaluateFireAndForget(call(QStringLiteral("receiveSearchResults"), {*list, first, failed}));
}

void TldrawCanvasBridge::sendCardTracks(const QString &shapeID, const QList<MusicItemSummary> &tracks) {
    if (!m_isReady)
        return;
    // The shape ID travels inside the JSON object, so it is encoded together with the tracks and
    // needs no literal of its own.
    const QJsonObject payload{{QStringLiteral("shapeId"), shapeID},
                              {QStringLiteral("tracks"), catalogItems(tracks)}};
    if (const auto json = pagescript::jsonValueText(payload))
        evaluateFireAndForget(call(QStringLiteral("receiveCardTracks"), {*json}));
}

void TldrawCanvasBridge::applyAIGeneration(const QJsonObject &payload) {
    if (!m_isReady)
        return;
    if (const auto json = pagescript::jsonValueText(payload))
        evaluateFireAndForget(call(QStringLiteral("applyAIGeneration"), {*json}));
}

void TldrawCanvasBridge::sendResearchResult(const QJsonObject &result) {
    // Runs before the readiness and encoding tests, so the listener hears of a result even when
    // the page cannot take it.
    if (onResearchPreview)
        onResearchPreview();
    if (!m_isReady)
        return;
    // Encoded before the focus is touched: a result that cannot be sent does not move the keyboard
    // either.
    const auto json = pagescript::jsonValueText(result);
    if (!json)
        return;
    // While another window is active, the focus stays as it is and the result is still sent.
    if (QWidget *view = webView(); view && view->window()->isActiveWindow()) {
        // A result never takes the keyboard away from text being typed, except the history
        // the user asked for.
        const QJsonValue action = result.value(QStringLiteral("action"));
        // With the cursor in a QLineEdit, a result whose action is "history" moves the focus to
        // the page and one with another action does not. An action that is missing or not a string
        // counts as another one.
        const bool isHistory = action.isString() && action.toString() == QLatin1String("history");
        if (isHistory || !isTextInput(QApplication::focusWidget()))
            view->setFocus(Qt::OtherFocusReason);
    }
    evaluateFireAndForget(call(QStringLiteral("researchResult"), {*json}));
}

void TldrawCanvasBridge::sendMapResult(const QJsonObject &result) {
    if (const auto json = pagescript::jsonValueText(result))
        evaluateFireAndForget(call(QStringLiteral("mapResult"), {*json}));
}

QCoro::Task<std::optional<WebCardContext>> TldrawCanvasBridge::cardContext(std::optional<QString> shapeID,
                                                                           std::optional<QString> musicKitID,
                                                                           std::optional<QString> title) {
    if (!m_isReady || !m_runner)
        co_return std::nullopt;
    // All three keys are sent whatever the caller knows. Given only the ID 42, the request is
    // {"musicKitId":"42","shapeId":"","title":""}.
    const QJsonObject request{{QStringLiteral("shapeId"), shapeID.value_or(QString())},
                              {QStringLiteral("musicKitId"), musicKitID.value_or(QString())},
                              {QStringLiteral("title"), title.value_or(QString())}};
    const auto json = pagescript::jsonValueText(request);
    if (!json)
        co_return std::nullopt;
    const JavaScriptResult result =
        co_await evaluateScript(QStringLiteral("JSON.stringify(window.lirnBridge?.getCardContext(") + *json +
                                QStringLiteral(") ?? null)"));
    if (result.failed || result.value.typeId() != QMetaType::QString)
        co_return std::nullopt;
    const QString text = result.value.toString();
    // A missing bridge object and a card without context both arrive as the text null, made by
    // JSON.stringify from the null value.
    if (text == QLatin1String("null"))
        co_return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        co_return std::nullopt;
    co_return WebCardContext::fromJson(document.object());
}

// The shape ID is expected as a finished literal and goes in unchanged. The state is only put
// between single quotes, so it must be a plain word without quotes or backslashes.
void TldrawCanvasBridge::sendPreviewStatus(const QString &shapeIdLiteral, const QString &state) {
    evaluateFireAndForget(call(QStringLiteral("previewStatus"),
                               {shapeIdLiteral, QLatin1Char('\'') + state + QLatin1Char('\'')}));
}

void TldrawCanvasBridge::syncBoardInert() {
    if (!m_isReady)
        return;
    // A board whose load was refused stays inert too: the page still shows the board before.
    const bool live = m_boardVisible && m_boardLoadError.isEmpty();
    // An inert body takes neither clicks nor focus. A visible board with a load error gives live =
    // false and so inert = true; both conditions must hold before the page can be used.
    evaluateFireAndForget(QStringLiteral("document.body.inert = ") +
                          (live ? QStringLiteral("false") : QStringLiteral("true")));
}

// Handles board reports from the snapshotChanged message and from takePendingSnapshot. The result
// is true only when onSnapshotChanged says that the document was stored.
bool TldrawCanvasBridge::handleSnapshot(const std::optional<QJsonValue> &payload) {
    if (!payload || !payload->isObject())
        return false;
    // Half of a surrogate pair (text pasted from elsewhere) has no encoding in the store or in
    // a script: it becomes a replacement character, and the rest of the board is kept.
    const auto snapshot = Snapshot::fromJson(BoardDocumentCheck::wellFormed(*payload).toObject());
    if (!snapshot)
        return false;
    // The page reports the board it shows, and once the board it has just left; a report
    // naming any other board would overwrite that board with what the page shows.
    if (snapshot->boardID != m_currentBoardID && snapshot->boardID != m_leavingBoardID) {
        // A payload that does not decode ends in silence, but a refusal from here on is logged and
        // signalled, since the board it names is known.
        refuseSnapshot(snapshot->boardID, QStringLiteral("the page does not show this board"));
        return false;
    }
    // An empty reason means that the document passed.
    if (const QString reason = BoardDocumentCheck::refusalReason(snapshot->snapshotJSON, snapshot->itemCount);
        !reason.isEmpty()) {
        refuseSnapshot(snapshot->boardID, reason);
        return false;
    }
    // With no one to store the document it counts as not stored, so a caller does not take it for
    // saved.
    if (!onSnapshotChanged)
        return false;
    const bool stored =
        onSnapshotChanged(snapshot->boardID, snapshot->snapshotJSON, snapshot->itemCount, snapshot->edited);
    // What was stored is what a reloaded page must get back.
    if (stored && m_shownBoard && m_shownBoard->id == snapshot->boardID) {
        // A late report of the board just left fails the ID test above, so it is stored without
        // replacing the copy of the board now shown.
        m_shownBoard->tldrawSnapshotJSON = snapshot->snapshotJSON;
        m_shownBoard->cachedItemCount = snapshot->itemCount;
    }
    return stored;
}

void TldrawCanvasBridge::refuseSnapshot(const QUuid &boardID, const QString &reason) {
    qWarning("canvas: a reported board document was not stored: %s", qPrintable(reason));
    // The signal carries a general text for the refusal; the exact reason goes to the log only.
    emit snapshotRefused(boardID, canvasBridgeErrorText(CanvasBridgeError::snapshotRefused));
}

} // namespace lirn
