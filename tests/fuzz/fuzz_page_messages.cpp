// The canvas page's messages: the envelope, then the body as every payload record the
// dispatcher decodes (the page is ours, but it shows text from outside and may misbehave).
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/TldrawCanvasCoordinator.h"
#include "canvas/page/CanvasMenuRequest.h"
#include "canvas/page/WebCanvasCard.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace lirn;
    using Bridge = TldrawCanvasBridge;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QJsonValue body =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    const std::optional<TldrawCanvasCoordinator::Envelope> envelope = TldrawCanvasCoordinator::envelope(body);
    if (!envelope || !envelope->payload || !envelope->payload->isObject())
        return 0;
    const QJsonObject payload = envelope->payload->toObject();
    (void)WebCanvasCard::fromJson(payload);
    (void)CanvasMenuRequest::fromJson(payload);
    (void)Bridge::Pair::fromJson(payload);
    (void)Bridge::EnqueuePayload::fromJson(payload);
    (void)Bridge::SeqPayload::fromJson(payload);
    (void)Bridge::ExportPayload::fromJson(payload);
    (void)Bridge::UrlPayload::fromJson(payload);
    (void)Bridge::SearchPayload::fromJson(payload);
    (void)Bridge::DefaultsPayload::fromJson(payload);
    (void)Bridge::PromptPayload::fromJson(payload);
    (void)Bridge::SelPayload::fromJson(payload);
    (void)Bridge::AIPayload::fromJson(payload);
    (void)Bridge::MapRequest::fromJson(payload);
    (void)Bridge::Snapshot::fromJson(payload);
    return 0;
}
