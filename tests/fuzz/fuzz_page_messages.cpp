// The canvas page's messages: the envelope, then the body as every payload record the
// dispatcher decodes (the page is ours, but it shows text from outside and may misbehave).
#include "ai/page/MapRequest.h"
#include "ai/page/WebCanvasCard.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/TldrawCanvasCoordinator.h"
#include "canvas/page/CanvasMenuRequest.h"
#include "canvas/page/WebAIActionRequest.h"
#include "canvas/page/WebPlaySequenceRequest.h"
#include "canvas/page/WebPlayWorksRequest.h"
#include "canvas/page/WebSelectionChange.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>

// Takes the input through the same two stages as a page message: first the envelope is decoded,
// then its payload. Decoded records are discarded, since the run looks for crashes and not for
// particular values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace lirn;
    using Bridge = TldrawCanvasBridge;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Text that is not JSON ends up here as an empty array, because array() on a null document
    // returns one; the envelope decoder therefore sees top-level arrays as well as objects.
    const QJsonValue body =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    const std::optional<TldrawCanvasCoordinator::Envelope> envelope = TldrawCanvasCoordinator::envelope(body);
    // The three tests must keep this order: the optional envelope and its optional payload are
    // dereferenced only once they are known to be present.
    if (!envelope || !envelope->payload || !envelope->payload->isObject())
        return 0;
    // One payload goes to every decoder, without regard to the message type in the envelope, so
    // each decoder also has to cope with fields and shapes meant for the others.
    const QJsonObject payload = envelope->payload->toObject();
    (void)WebCanvasCard::fromJson(payload);
    (void)CanvasMenuRequest::fromJson(payload);
    (void)WebPlayWorksRequest::fromJson(payload);
    (void)Bridge::EnqueuePayload::fromJson(payload);
    (void)WebPlaySequenceRequest::fromJson(payload);
    (void)Bridge::ExportPayload::fromJson(payload);
    (void)Bridge::UrlPayload::fromJson(payload);
    (void)Bridge::SearchPayload::fromJson(payload);
    (void)Bridge::DefaultsPayload::fromJson(payload);
    (void)Bridge::PromptPayload::fromJson(payload);
    (void)WebSelectionChange::fromJson(payload);
    (void)WebAIActionRequest::fromJson(payload);
    (void)MapRequest::fromJson(payload);
    (void)Bridge::Snapshot::fromJson(payload);
    return 0;
}
