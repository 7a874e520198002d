// Decoding of the page messages' payload records.

#include "canvas/TldrawCanvasBridge.h"
#include "core/IDText.h"
#include "core/Json.h"

namespace lirn {

namespace {

// Fails in two ways: the reader could not give an object, or the object does not decode as a card.
// The second is not recorded in the reader, so callers must test the result as well as r.ok().
std::optional<WebCanvasCard> requireCard(JsonReader &r, QStringView key) {
    const QJsonObject object = r.requireObject(key);
    if (!r.ok())
        return std::nullopt;
    return WebCanvasCard::fromJson(object);
}

} // namespace

std::optional<TldrawCanvasBridge::EnqueuePayload>
TldrawCanvasBridge::EnqueuePayload::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    auto item = requireCard(r, u"item");
    const bool playNext = r.requireBool(u"playNext");
    // A bad card leaves item empty while r.ok() can still be true, and a bad playNext shows only
    // in r.ok(), so both tests are needed. The first also guards the dereference below.
    if (!item || !r.ok())
        return std::nullopt;
    return EnqueuePayload{std::move(*item), playNext};
}

std::optional<TldrawCanvasBridge::ExportPayload>
TldrawCanvasBridge::ExportPayload::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    const QString name = r.requireString(u"name");
    auto items = WebCanvasCard::requireList(r, u"items");
    // The list is dereferenced below, so it is tested itself and not only through the reader.
    if (!items || !r.ok())
        return std::nullopt;
    return ExportPayload{name, std::move(*items)};
}

std::optional<TldrawCanvasBridge::UrlPayload>
TldrawCanvasBridge::UrlPayload::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    const QString url = r.requireString(u"url");
    if (!r.ok())
        return std::nullopt;
    return UrlPayload{url};
}

std::optional<TldrawCanvasBridge::SearchPayload>
TldrawCanvasBridge::SearchPayload::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    const QString query = r.requireString(u"query");
    const auto scope = r.optionalString(u"scope");
    // Only query is required; scope goes on as it was read, so the receiver decides what its
    // absence means.
    if (!r.ok())
        return std::nullopt;
    return SearchPayload{query, scope};
}

std::optional<TldrawCanvasBridge::DefaultsPayload>
TldrawCanvasBridge::DefaultsPayload::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    const auto scope = r.optionalString(u"scope");
    if (!r.ok())
        return std::nullopt;
    return DefaultsPayload{scope};
}

std::optional<TldrawCanvasBridge::PromptPayload>
TldrawCanvasBridge::PromptPayload::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    const QString prompt = r.requireString(u"prompt");
    if (!r.ok())
        return std::nullopt;
    return PromptPayload{prompt};
}

std::optional<TldrawCanvasBridge::Snapshot>
TldrawCanvasBridge::Snapshot::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    const QString boardText = r.requireString(u"boardId");
    const QString snapshotJSON = r.requireString(u"snapshotJSON");
    // The count is carried as the page states it, not worked out from snapshotJSON.
    const qint64 itemCount = r.requireInt(u"itemCount");
    const bool edited = r.requireBool(u"edited");
    // One check covers all four reads, so the id text is parsed only after every field was read.
    if (!r.ok())
        return std::nullopt;
    // Text that gives no id rejects the whole snapshot, even when the other fields are good.
    const auto boardID = idFromText(boardText);
    if (!boardID)
        return std::nullopt;
    return Snapshot{*boardID, snapshotJSON, itemCount, edited};
}

} // namespace lirn
